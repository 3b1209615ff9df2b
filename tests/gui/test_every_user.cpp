// The three windows for users beyond the mouse and the light theme: dark
// palettes, exact titles, names and descriptions for screen readers, the
// summary announced when a run ends, and the keys of the About and licence
// windows.

#include "support/FakeDialogs.h"
#include "support/GuiTestMain.h"
#include "support/TempTree.h"
#include "ui/Announce.h"
#include "ui/Appearance.h"
#include "ui/DialogService.h"
#include "ui/Links.h"
#include "ui/WinAbout.h"
#include "ui/WinLicense.h"
#include "ui/WinMain.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Starts from the style's standard palette and overrides only Window, WindowText and Link, so
// every other role keeps the style's value; the data rows build their light and dark themes with
// this.
QPalette paletteOf(const QColor &window, const QColor &text, const QColor &link)
{
    QPalette p = QApplication::style()->standardPalette();
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Link, link);
    return p;
}

QColor textColour(const QLabel *label)
{
    // Reads the Active colour group, so the checks do not depend on whether the window has focus
    // when the colour is read.
    return label->palette().color(QPalette::Active, QPalette::WindowText);
}

void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

using WindowMaker = std::function<DesignWindow *()>;

} // namespace

// Registering the std::function type lets it be stored in a QTest data column through
// addColumn<WindowMaker>.
Q_DECLARE_METATYPE(WindowMaker)

class TestEveryUser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The palette in use at start-up is kept once; it serves as the light theme for data rows,
    // tests and cleanup.
    void initTestCase() { m_light = QApplication::palette(); }
    void cleanup();
    void contrastRatio_data();
    void contrastRatio();
    void fixedTextColoursFollowDarkAppearance_data();
    void fixedTextColoursFollowDarkAppearance();
    void titlesAreExactlyTheDesignedOnes_data();
    void titlesAreExactlyTheDesignedOnes();
    void noDisplayNameForQtToAppend();
    void everyControlHasANameAndDescription_data();
    void everyControlHasANameAndDescription();
    void shortcutsAreNamedInDescriptions();
    void summaryIsAnnouncedWhenRunEnds();
    void linkAndPictureAnswerKeysLikeAClick_data();
    void linkAndPictureAnswerKeysLikeAClick();
    void escapePressesOk_data();
    void escapePressesOk();

private:
    FakeDialogs m_dialogs;
    QPalette m_light;
};

void TestEveryUser::cleanup()
{
    // Restores the start-up palette, forgets opened addresses and deletes the shared windows, so a
    // dark palette or a leftover window does not reach the next test function.
    QApplication::setPalette(m_light);
    m_dialogs.openedUrls.clear();
    delete winAbout();
    delete existingWinLicense();
    processDeletes();
}

void TestEveryUser::contrastRatio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    // The expected ratios follow (lighter luminance + 0.05) / (darker + 0.05): white at 1.0 over
    // black at 0.0 gives 1.05 / 0.05 = 21, and pure blue's 0.0722 against white gives 1.05 /
    // 0.1222 ≈ 8.59.
    QTest::newRow("black on white: the most") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black: order does not matter") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("a colour on itself: none") << QColor(53, 53, 53) << QColor(53, 53, 53) << 1.0;
    // Grey #777 falls just below the 4.5 threshold used below, which tests the edge of that
    // threshold.
    QTest::newRow("mid grey #777 on white: just under 4.5") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("pure blue on white") << QColor(0, 0, 255) << QColor(Qt::white) << 8.59;
}

void TestEveryUser::contrastRatio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // The expected values are rounded to two decimals, hence the 0.01 tolerance; on failure the
    // message shows the actual ratio.
    QVERIFY2(qAbs(Appearance::contrastRatio(a, b) - ratio) < 0.01,
             qPrintable(QString::number(Appearance::contrastRatio(a, b))));
}

void TestEveryUser::fixedTextColoursFollowDarkAppearance_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("dark");
    // m_light is already filled here, because initTestCase runs before any _data function.
    QTest::newRow("light: the palette at start") << m_light << false;
    QTest::newRow("light grey window") << paletteOf(QColor(0xef, 0xef, 0xef), Qt::black, Qt::blue) << false;
    QTest::newRow("dark Fusion") << paletteOf(QColor(53, 53, 53), Qt::white, QColor(42, 130, 218)) << true;
    QTest::newRow("dark with the default blue link")
        << paletteOf(QColor(0x20, 0x20, 0x20), QColor(0xe0, 0xe0, 0xe0), Qt::blue) << true;
    QTest::newRow("dark with dim text") << paletteOf(QColor(0x30, 0x30, 0x30), QColor(0x70, 0x70, 0x70), Qt::blue)
                                        << true;
}

void TestEveryUser::fixedTextColoursFollowDarkAppearance()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, dark);
    // Windows opened in light appearance; then the theme changes.
    WinMain main;
    main.show();
    WinAbout *about = winAbout();
    about->show();
    // A new application palette reaches the widgets through posted events.
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();
    QCOMPARE(Appearance::isDark(palette), dark);

    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    struct Expect {
        QLabel *label;
        QColor design;
        QPalette::ColorRole role;
    };
    const QList<Expect> labels = {
        {main.lblSummary(), Qt::black, QPalette::WindowText},
        {about->lblProgramName(), Qt::black, QPalette::WindowText},
        {about->lblVersionNumber(), Qt::black, QPalette::WindowText},
        {about->lblCopywrite(), Qt::black, QPalette::WindowText},
        {about->lblLink(), QColor(0, 0, 255), QPalette::Link},
    };
    for (const Expect &e : labels) {
        const QColor shown = textColour(e.label);
        const QByteArray what = e.label->objectName().toLatin1() + " shows " + shown.name().toLatin1();
        // In a light palette each label must keep its exact design colour: black text, and the
        // link in pure blue.
        if (!dark) {
            QVERIFY2(shown == e.design, what.constData());
            continue;
        }
        // In a dark palette the colour may change, but it must reach a contrast of at least 4.5
        // against the window; in the "dark with dim text" row, #707070 on #303030 reaches only
        // about 2.66, so the label has to show some other colour.
        QVERIFY2(Appearance::contrastRatio(shown, window) >= 4.5, what.constData());
        // A palette colour that already reads well is taken as it is.
        const QColor own = palette.color(QPalette::Active, e.role);
        if (Appearance::contrastRatio(own, window) >= 4.5)
            QVERIFY2(shown == own, what.constData());
    }
    // Colours fixed by design stay: the path field's white box, black text.
    QCOMPARE(main.txtSelectedPath()->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    QCOMPARE(main.txtSelectedPath()->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));

    // Back to the light theme: the design colours again.
    QApplication::setPalette(m_light);
    QCoreApplication::processEvents();
    for (const Expect &e : labels)
        QCOMPARE(textColour(e.label), e.design);
}

void TestEveryUser::titlesAreExactlyTheDesignedOnes_data()
{
    QTest::addColumn<std::function<QWidget *()>>("make");
    QTest::addColumn<QString>("title");
    QTest::newRow("main window") << std::function<QWidget *()>([] { return new WinMain; })
                                 << QStringLiteral("Tallywick - Code Line Counter");
    QTest::newRow("About") << std::function<QWidget *()>([] { return new WinAbout; }) << QStringLiteral("About");
    QTest::newRow("License Agreement") << std::function<QWidget *()>([] { return new WinLicense; })
                                       << QStringLiteral("License Agreement");
    QTest::newRow("folder dialog") << std::function<QWidget *()>([] {
        // The factory returns an owning pointer; release() passes the dialog to the unique_ptr in
        // the test function, which deletes it at the end of the row.
        return QtDialogService::makeFolderDialog(QStringLiteral("Select XOJO Project Directory"), QStringLiteral("p"))
            .release();
    }) << QStringLiteral("Select XOJO Project Directory");
    QTest::newRow("save dialog") << std::function<QWidget *()>([] {
        return QtDialogService::makeSaveDialog(QStringLiteral("Save Tallywick Results"),
                                               QStringLiteral("Lines of Code.txt"), QStringLiteral("text/plain"))
            .release();
    }) << QStringLiteral("Save Tallywick Results");
    QTest::newRow("message box") << std::function<QWidget *()>([] {
        return QtDialogService::makeMessageBox(QStringLiteral("text")).release();
    }) << QStringLiteral("Tallywick");
}

void TestEveryUser::titlesAreExactlyTheDesignedOnes()
{
    QFETCH(std::function<QWidget *()>, make);
    QFETCH(QString, title);
    std::unique_ptr<QWidget> window(make());
    window->show();
    // The title is checked on the widget and also on its platform window, since the platform
    // window's title is the one actually shown.
    QCOMPARE(window->windowTitle(), title);
    QVERIFY(window->windowHandle());
    QCOMPARE(window->windowHandle()->title(), title);
}

void TestEveryUser::noDisplayNameForQtToAppend()
{
    // Qt adds " — <display name>" to every title the platform shows, but
    // only when a display name was set; unset, it follows the application
    // name.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Probe"));
    const QString display = QGuiApplication::applicationDisplayName();
    // The original name is restored before the comparison, so a failing QCOMPARE does not leave
    // "Probe" set for the later test functions.
    QCoreApplication::setApplicationName(name);
    QCOMPARE(display, QStringLiteral("Probe"));
}

void TestEveryUser::everyControlHasANameAndDescription_data()
{
    QTest::addColumn<WindowMaker>("make");
    QTest::newRow("main window") << WindowMaker([] { return new WinMain; });
    QTest::newRow("About") << WindowMaker([] { return new WinAbout; });
    QTest::newRow("License Agreement") << WindowMaker([] { return new WinLicense; });
}

void TestEveryUser::everyControlHasANameAndDescription()
{
    QFETCH(WindowMaker, make);
    std::unique_ptr<DesignWindow> window(make());
    window->show();
    // Requiring at least one control keeps the loop below from passing without checking anything.
    QVERIFY(window->controlCount() > 0);
    for (int i = 0; i < window->controlCount(); ++i) {
        QWidget *control = window->control(i);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(iface);
        const QByteArray what = control->objectName().toLatin1();
        // Trimming makes a name or description made only of spaces count as missing.
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(), what.constData());
        QVERIFY2(!iface->text(QAccessible::Description).trimmed().isEmpty(), what.constData());
    }
}

void TestEveryUser::shortcutsAreNamedInDescriptions()
{
    // The modifier text comes from each flavour, so every description must name the modifier key
    // of its own platform.
    const Flavor flavours[] = {Flavor::macOS(), Flavor::windows()};
    for (const Flavor &flavor : flavours) {
        WinMain w(flavor);
        QVERIFY(w.btnSelectFolder()->accessibleDescription().contains(flavor.modifier + QStringLiteral("+O")));
        QVERIFY(w.btnSaveResults()->accessibleDescription().contains(flavor.modifier + QStringLiteral("+S")));
        QVERIFY(w.btnAnalyze()->accessibleDescription().contains(QStringLiteral("Return")));
        QVERIFY(w.btnAnalyze()->accessibleDescription().contains(QStringLiteral("Esc")));
    }
    WinAbout about;
    QVERIFY(about.Button1()->accessibleDescription().contains(QStringLiteral("Esc")));
    WinLicense licence;
    QVERIFY(licence.btnOK()->accessibleDescription().contains(QStringLiteral("Esc")));
}

void TestEveryUser::summaryIsAnnouncedWhenRunEnds()
{
    TempTree tree;
    tree.write(QStringLiteral("a.xojo_code"), "x = 1\n");
    WinMain w;
    w.show();
    // The queued path is the answer the fake folder dialog gives when Select Folder is clicked.
    m_dialogs.folderAnswers.enqueue(tree.rootPath());
    w.btnSelectFolder()->click();

    // What a screen reader is told, with the name it reads at that moment.
    QList<QPair<QWidget *, QString>> heard;
    // The name is read when the announcement is made, not afterwards, so the summary label must
    // already hold its final text when it is announced.
    Announce::setObserver([&](QWidget *control) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        heard.push_back({control, iface ? iface->text(QAccessible::Name) : QString()});
    });
    w.btnAnalyze()->click();
    // The observer is cleared before the captured list goes out of scope, because the lambda
    // refers to that list.
    Announce::setObserver({});

    const QString summary = w.lblSummary()->text();
    QVERIFY(summary.startsWith(QLatin1String("Analysis Complete!")));
    // Exactly one announcement must be heard, for the summary label, carrying the summary's final
    // text.
    QCOMPARE(heard, (QList<QPair<QWidget *, QString>>{{w.lblSummary(), summary}}));
}

void TestEveryUser::linkAndPictureAnswerKeysLikeAClick_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key"); // 0: a screen reader's press action
    QTest::addColumn<QUrl>("url");
    QTest::newRow("link, Space") << "lblLink" << int(Qt::Key_Space) << Links::makerUrl();
    QTest::newRow("link, Return") << "lblLink" << int(Qt::Key_Return) << Links::makerUrl();
    QTest::newRow("link, press action") << "lblLink" << 0 << Links::makerUrl();
    QTest::newRow("picture, Space") << "imgDonate" << int(Qt::Key_Space) << Links::donationUrl();
    QTest::newRow("picture, Enter") << "imgDonate" << int(Qt::Key_Enter) << Links::donationUrl();
    QTest::newRow("picture, press action") << "imgDonate" << 0 << Links::donationUrl();
}

void TestEveryUser::linkAndPictureAnswerKeysLikeAClick()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(QUrl, url);
    WinAbout *about = winAbout();
    about->show();
    about->activateWindow();
    // The window must be active before key clicks can reach its controls.
    QVERIFY(QTest::qWaitForWindowActive(about));
    PressLabel *label = control == QLatin1String("lblLink") ? about->lblLink() : about->imgDonate();

    // Reached with Tab from OK, in creation order.
    about->Button1()->setFocus();
    QTest::keyClick(about->Button1(), Qt::Key_Tab);
    if (label == about->imgDonate())
        QTest::keyClick(about->lblLink(), Qt::Key_Tab);
    QTRY_VERIFY(label->hasFocus());

    if (key) {
        QTest::keyClick(label, Qt::Key(key));
    } else {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        // For the press-action rows, the label must present itself as a Link and offer press as
        // its first action, which is then triggered as a screen reader would trigger it.
        QCOMPARE(iface->role(), QAccessible::Link);
        QVERIFY(iface->actionInterface());
        QCOMPARE(iface->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    QCOMPARE(m_dialogs.openedUrls, QList<QUrl>{url});
    // Return went to the label, not to the window's OK: still open.
    QVERIFY(about->isVisible());
}

void TestEveryUser::escapePressesOk_data()
{
    QTest::addColumn<bool>("about");
    QTest::newRow("About: hidden, kept") << true;
    QTest::newRow("License Agreement: closed") << false;
}

void TestEveryUser::escapePressesOk()
{
    QFETCH(bool, about);
    // The static_cast gives both branches of the conditional the common type DesignWindow *, and
    // the QPointer notices if the licence window is deleted.
    QPointer<DesignWindow> window = about ? static_cast<DesignWindow *>(winAbout()) : winLicense();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    // Either outcome ends the wait: the window is deleted and the pointer is null, or the window
    // is only hidden.
    QTRY_VERIFY(!window || !window->isVisible());
    if (about)
        QVERIFY(window); // hidden only, as its OK does
    else
        QVERIFY(!existingWinLicense());
}

// This test class is also declared with Q_OBJECT in a .cpp file, so its moc output is included
// after this line.
TALLYWICK_GUI_TEST_MAIN(TestEveryUser)
#include "test_every_user.moc"
