// The program writes nothing but the report: in particular Qt's file
// dialogs, which keep their history and layout in the user's Qt settings,
// leave no settings file behind. The test runs with a fresh, empty home and
// configuration folder of its own.

#include "ui/App.h"
#include "support/TempTree.h"
#include "ui/DialogService.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList everythingUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Opens and accepts both dialogs as the program builds them, choosing in
// folder.
void useBothDialogs(const QString &folder)
{
    {
        auto dialog = QtDialogService::makeFolderDialog(QStringLiteral("Select XOJO Project Directory"),
                                                        QStringLiteral("Choose the folder"));
        dialog->show();
        dialog->setDirectory(folder);
        static_cast<QDialog *>(dialog.get())->accept(); // as the Open or Save button does
    }
    {
        auto dialog = QtDialogService::makeSaveDialog(QStringLiteral("Save Tallywick Results"),
                                                      QStringLiteral("Lines of Code.txt"), QStringLiteral("text/plain"));
        dialog->show();
        dialog->setDirectory(folder);
        dialog->selectFile(folder + QStringLiteral("/Lines of Code.txt"));
        static_cast<QDialog *>(dialog.get())->accept(); // as the Open or Save button does
    }
    auto box = QtDialogService::makeMessageBox(QStringLiteral("Results saved successfully to:"));
    box->show();
    box->accept();
}

} // namespace

class TestNoSettings : public QObject {
    Q_OBJECT
public:
    explicit TestNoSettings(QString configFolder) : m_config(std::move(configFolder)) {}

private Q_SLOTS:
    void dialogsLeaveNoSettingsFile();
    void probeSeesSettingsWrittenToTheFolder();

private:
    QString m_config;
};

void TestNoSettings::dialogsLeaveNoSettingsFile()
{
    TempTree tree;
    QVERIFY(everythingUnder(m_config).isEmpty());
    useBothDialogs(tree.rootPath());
    useBothDialogs(tree.rootPath());
    QCOMPARE(everythingUnder(m_config), QStringList());
    QCOMPARE(everythingUnder(tree.rootPath()), QStringList()); // nothing saved: the dialogs only chose
}

// Last, as it undoes the program's set-up: with the settings pointed at the
// configuration folder, the same dialogs do write there, so the test above
// would see a settings file if one were written.
void TestNoSettings::probeSeesSettingsWrittenToTheFolder()
{
    TempTree tree;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config);
    useBothDialogs(tree.rootPath());
    QVERIFY(!everythingUnder(m_config).isEmpty());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A fresh home and configuration folder, set before Qt looks at them.
    QTemporaryDir home;
    if (!home.isValid() || !QDir(home.path()).mkdir(QStringLiteral("config")))
        return 1;
    const QString config = home.path() + QStringLiteral("/config");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    AppObject app(argc, argv);
    TestNoSettings tc(config);
    return QTest::qExec(&tc, argc, argv);
}

#include "test_no_settings.moc"
