#include "counting/ProjectScanner.h"

#include "counting/FaultInjection.h"
#include "counting/Pacer.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <system_error>

namespace fs = std::filesystem;

namespace counting {

namespace {

bool isMissing(const std::error_code &ec)
{
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory
        || ec == std::errc::too_many_symbolic_link_levels;
}

// Paths inside the walk are kept as plain native strings: a std::filesystem
// path also holds a list of its components, and with one path per open
// folder and per entry, memory would grow with the square of the depth
// (hundreds of MB for a folder chain that nears the path length limit).
using NativeString = fs::path::string_type;

struct Entry {
    NativeString path;
    NativeString fileName;
    QString name;
    bool folder = false;
    bool link = false;
};

struct Frame {
    NativeString canonical;
    QString relative; // relative folder with a trailing '/', empty at the root
    std::vector<Entry> entries;
    std::size_t next = 0;
};

struct ListError {
    QString folder;
    QString reason;
};

// Lists one folder: sub-folders and project files only, in walk order.
// Returns false with err set when the folder cannot be listed; a folder that
// has disappeared lists as empty.
bool listFolder(const fs::path &dir, std::vector<Entry> &out, ListError &err)
{
    if (const auto &hook = faultHooks().listFolder) {
        if (QString why = hook(dir); !why.isEmpty()) {
            err = {nativePath(dir), why};
            return false;
        }
    }
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::none, ec);
    if (ec) {
        if (isMissing(ec))
            return true;
        err = {nativePath(dir), QString::fromStdString(ec.message())};
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry &de = *it;
        Entry e;
        std::error_code tec;
        e.link = de.is_symlink(tec);
        const fs::file_status st = e.link ? fs::status(de.path(), tec) : de.status(tec);
        if (tec) {
            if (isMissing(tec))
                continue; // a link that leads nowhere, or an entry that just went away
            err = {nativePath(de.path()), QString::fromStdString(tec.message())};
            return false;
        }
        if (!fs::exists(st))
            continue;
        e.folder = fs::is_directory(st);
        e.path = de.path().native();
        e.fileName = de.path().filename().native();
        e.name = displayName(de.path());
        if (e.folder || isProjectFileName(e.name))
            out.push_back(std::move(e));
    }
    if (ec) {
        err = {nativePath(dir), QString::fromStdString(ec.message())};
        return false;
    }
    std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) {
        const int c = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        return a.fileName < b.fileName;
    });
    return true;
}

} // namespace

bool isProjectFileName(QStringView name)
{
    static const std::array<QStringView, 6> kExtensions = {
        u"xojo_code", u"xojo_window", u"xojo_menu", u"xojo_project", u"xojo_toolbar", u"xojo_report",
    };
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot + 1).toString().toLower();
    return std::find(kExtensions.begin(), kExtensions.end(), QStringView(ext)) != kExtensions.end();
}

QString displayName(const fs::path &path)
{
    const fs::path name = path.filename();
#if defined(Q_OS_WIN)
    return QString::fromStdWString(name.native());
#else
    return QString::fromUtf8(name.native().data(), static_cast<qsizetype>(name.native().size()));
#endif
}

QString nativePath(const fs::path &path)
{
#if defined(Q_OS_WIN)
    return QDir::toNativeSeparators(QString::fromStdWString(path.native()));
#else
    return QString::fromUtf8(path.native().data(), static_cast<qsizetype>(path.native().size()));
#endif
}

fs::path pathFromDisplay(const QString &path)
{
#if defined(Q_OS_WIN)
    return fs::path(QDir::toNativeSeparators(path).toStdWString());
#else
    const QByteArray bytes = path.toUtf8();
    return fs::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
#endif
}

ScanResult findProjectFiles(const fs::path &root, Pacer *pacer)
{
    ScanResult result;
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return result;

    std::vector<Frame> stack;
    auto enter = [&](const fs::path &dir, NativeString canonical, QString relative) {
        Frame frame;
        frame.canonical = std::move(canonical);
        frame.relative = std::move(relative);
        ListError err;
        if (!listFolder(dir, frame.entries, err)) {
            result.status = ScanResult::Status::FolderError;
            result.failedFolder = err.folder;
            result.reason = err.reason;
            return false;
        }
        stack.push_back(std::move(frame));
        return true;
    };

    fs::path rootCanonical = fs::canonical(root, ec);
    if (ec)
        rootCanonical = fs::absolute(root, ec);
    if (!enter(root, rootCanonical.native(), QString()))
        return result;

    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        const Entry &entry = frame.entries[frame.next++];
        if (pacer && !pacer->tick()) {
            result.status = ScanResult::Status::Cancelled;
            return result;
        }
        if (!entry.folder) {
            result.files.push_back({entry.path, entry.name, frame.relative + entry.name});
            continue;
        }
        NativeString canonical;
        if (entry.link) {
            canonical = fs::canonical(entry.path, ec).native();
            if (ec)
                continue; // the link stopped leading anywhere
            const bool ancestor = std::any_of(stack.begin(), stack.end(),
                                              [&](const Frame &f) { return f.canonical == canonical; });
            if (ancestor)
                continue;
        } else {
            canonical = frame.canonical;
            if (canonical.empty() || canonical.back() != fs::path::preferred_separator)
                canonical += fs::path::preferred_separator;
            canonical += entry.fileName;
        }
        const fs::path dir(entry.path);
        QString relative = frame.relative + entry.name + u'/';
        if (!enter(dir, std::move(canonical), std::move(relative)))
            return result;
    }
    return result;
}

} // namespace counting
