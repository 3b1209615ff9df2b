// Saving a report when the system itself fails or stops the program in the
// middle of the save. A child process installs a seccomp filter that makes
// one system call fail (or raise a signal) for real, then saves; the parent
// looks at what is left on the disk. Linux only.

#include "output/ReportFile.h"
#include "ui/QtText.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QTest>

#if defined(__linux__)
#include <csignal>
#include <fcntl.h>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#if defined(__linux__)

enum class Fault { FailRename, SignalOnFsync, NoUnnamedFiles };

// Installs the filter for the fault; false when the system refuses.
bool installFilter(Fault fault, int signalOnFsync)
{
    (void)signalOnFsync;
    std::vector<sock_filter> prog;
    const auto load = [&](std::uint32_t offset) { prog.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); };
    load(offsetof(seccomp_data, nr));
    if (fault == Fault::FailRename) {
        for (const long nr : {long(SYS_rename), long(SYS_renameat), long(SYS_renameat2)}) {
            prog.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(nr), 0, 1));
            prog.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)));
        }
    } else if (fault == Fault::SignalOnFsync) {
        prog.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(SYS_fsync), 0, 1));
        prog.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    } else {
        // open(2) with O_TMPFILE fails as on a file system without it.
        prog.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(SYS_openat), 0, 4));
        load(offsetof(seccomp_data, args[2]));
        prog.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, std::uint32_t(__O_TMPFILE)));
        prog.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(__O_TMPFILE), 0, 1));
        prog.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)));
    }
    prog.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog fprog{static_cast<unsigned short>(prog.size()), prog.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
}

int g_signalOnTrap = SIGTERM;

extern "C" void raiseOnTrap(int)
{
    ::raise(g_signalOnTrap);
}

// Forks; the child applies the faults and saves lines to path, and exits 0
// when the save said Saved, 1 when Failed, 77 when the filter could not be
// installed. Returns the child's wait status.
int saveInChild(const QString &path, const std::vector<Fault> &faults, int signal = SIGTERM)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        g_signalOnTrap = signal;
        // As in the programs, which leave these signals as the system has
        // them (the test framework handles them itself).
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGSYS, raiseOnTrap);
        for (const Fault f : faults) {
            if (!installFilter(f, signal))
                ::_exit(77);
        }
        report::Lines lines;
        for (int i = 0; i < 1000; ++i)
            lines.push_back("new report line " + std::to_string(i));
        const report::SaveOutcome out = report::writeReportLines(counting::pathFromDisplay(path), lines, "\n");
        ::_exit(out.status == report::SaveOutcome::Status::Saved ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

#endif

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The report a save is to replace.
bool writeEarlierReport(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("earlier report\n") == 15 && f.flush();
}

// fault, with the temporary file named when the system's unnamed files
// are not to be used.
std::vector<Fault> withTemporaryFile(Fault fault, bool unnamedFiles)
{
    std::vector<Fault> faults{fault};
    if (!unnamedFiles)
        faults.push_back(Fault::NoUnnamedFiles);
    return faults;
}

} // namespace

class TestSaveSyscalls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failedRenameIsAFailure_data();
    void failedRenameIsAFailure();
    void signalDuringTheSaveLeavesNothing_data();
    void signalDuringTheSaveLeavesNothing();
};

void TestSaveSyscalls::failedRenameIsAFailure_data()
{
    QTest::addColumn<bool>("unnamedFiles");
    QTest::newRow("unnamed temporary file") << true;
    QTest::newRow("named temporary file") << false;
}

// The last step of a save, moving the new report over the earlier one,
// fails: the save says so and the earlier report stays.
void TestSaveSyscalls::failedRenameIsAFailure()
{
#if !defined(__linux__)
    QSKIP("seccomp filters are Linux's");
#else
    QFETCH(bool, unnamedFiles);
    TempTree tree;
    const QString path = tree.rootPath() + QStringLiteral("/report.txt");
    QVERIFY(writeEarlierReport(path));
    const std::vector<Fault> faults = withTemporaryFile(Fault::FailRename, unnamedFiles);
    const int status = saveInChild(path, faults);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        QSKIP("the system refuses seccomp filters here");
    QCOMPARE(WEXITSTATUS(status), 1);
    QCOMPARE(readAll(path), QByteArray("earlier report\n"));
    QCOMPARE(entries(tree.rootPath()), QStringList{QStringLiteral("report.txt")});
#endif
}

void TestSaveSyscalls::signalDuringTheSaveLeavesNothing_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("unnamedFiles");
    QTest::newRow("SIGTERM, named temporary file") << int(SIGTERM) << false;
    QTest::newRow("SIGINT, named temporary file") << int(SIGINT) << false;
    QTest::newRow("SIGKILL, unnamed temporary file") << int(SIGKILL) << true;
    QTest::newRow("SIGTERM, unnamed temporary file") << int(SIGTERM) << true;
}

// The signal arrives while the complete report is being flushed, before it
// replaces the earlier one: the program ends by that signal, the earlier
// report stays, and no temporary file is left beside it.
void TestSaveSyscalls::signalDuringTheSaveLeavesNothing()
{
#if !defined(__linux__)
    QSKIP("seccomp filters are Linux's");
#else
    QFETCH(int, signal);
    QFETCH(bool, unnamedFiles);
    TempTree tree;
    const QString path = tree.rootPath() + QStringLiteral("/report.txt");
    QVERIFY(writeEarlierReport(path));
    const std::vector<Fault> faults = withTemporaryFile(Fault::SignalOnFsync, unnamedFiles);
    const int status = saveInChild(path, faults, signal);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        QSKIP("the system refuses seccomp filters here");
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
    QCOMPARE(WTERMSIG(status), signal);
    QCOMPARE(readAll(path), QByteArray("earlier report\n"));
    QCOMPARE(entries(tree.rootPath()), QStringList{QStringLiteral("report.txt")});
#endif
}

QTEST_GUILESS_MAIN(TestSaveSyscalls)
#include "test_save_syscalls.moc"
