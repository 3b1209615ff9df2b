// The About window: design values, the texts set on opening for both builds,
// the donation picture (cache, stretching, missing picture), hiding and
// showing again, the link and picture handlers, and the licence button.

#include "support/FakeDialogs.h"
#include "support/GuiTestMain.h"
#include "support/TempTree.h"
#include "ui/Links.h"
#include "ui/Pictures.h"
#include "ui/WinAbout.h"
#include "ui/WinLicense.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

// Only the exact name "windows" gives the Windows flavour; any other string, including a misspelt
// data row, silently falls back to macOS.
Flavor flavorNamed(const QString &name)
{
    return name == QLatin1String("windows") ? Flavor::windows() : Flavor::macOS();
}

// A picture of the given size: left half red, right half blue.
QString writeTwoColourPicture(const TempTree &tree, const QString &name, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    // The blue part starts at width / 2 and spans width - width / 2, so both halves always cover
    // the whole image: for a width of 25 the red half is 12 pixels wide and the blue half is 13.
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::blue);
    painter.end();
    // The file goes into the temporary tree's root under the given name, and the returned path is
    // what the tests give the donation picture cache as its source.
    const QString path = tree.rootPath() + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

void processDeletes()
{
    // Objects passed to deleteLater are destroyed only when DeferredDelete events are dispatched,
    // so tests call this before a QPointer can tell a deleted window from one that was only
    // hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestAboutWindow : public QObject {
    Q_OBJECT
private:
    // Collects in openedUrls every address the windows ask to open, so tests compare against that
    // list; cleanup empties it after each test function.
    FakeDialogs m_dialogs;

private Q_SLOTS:
    void cleanup()
    {
        // Some tests point the shared donation picture cache at temporary files, so its default
        // source is restored before the next test function reads it.
        donatePayPalCache().setSource(defaultDonatePayPalSource());
        m_dialogs.openedUrls.clear();
        // winAbout() hands back the same window on each call, so it is deleted here and deferred
        // deletes are run so that no window carries over from one test function to the next.
        delete winAbout();
        delete existingWinLicense();
        processDeletes();
    }

    void designValues()
    {
        WinAbout window(Flavor::macOS());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("About"));
        QCOMPARE(window.contentSize(), QSize(234, 398));
        // Equal minimum and maximum sizes keep the window at its designed size and stop the user
        // from resizing it.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!window.isModal());

        struct Expected {
            const char *name;
            QRect rect;
        };
        // The entries follow the order in which control(i) returns the controls, with geometry
        // relative to the window; the loop below depends on there being exactly seven.
        const Expected expected[] = {
            {"lblProgramName", QRect(10, 7, 212, 35)}, {"lblVersionNumber", QRect(10, 54, 212, 27)},
            {"lblCopywrite", QRect(10, 93, 212, 59)},  {"Button1", QRect(81, 356, 80, 22)},
            {"lblLink", QRect(20, 198, 200, 20)},      {"imgDonate", QRect(24, 239, 190, 105)},
            {"btnLicense", QRect(52, 164, 130, 22)},
        };
        QCOMPARE(window.controlCount(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(window.control(i)->objectName(), QString::fromLatin1(expected[i].name));
            QCOMPARE(window.control(i)->geometry(), expected[i].rect);
        }

        QCOMPARE(window.lblProgramName()->font().pixelSize(), 20);
        QCOMPARE(window.lblVersionNumber()->font().pixelSize(), 16);
        QCOMPARE(window.lblCopywrite()->font().pixelSize(), 12);
        for (QLabel *label : {window.lblProgramName(), window.lblVersionNumber(), window.lblCopywrite()})
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!(window.lblCopywrite()->focusPolicy() & Qt::TabFocus));

        QCOMPARE(window.lblLink()->text(), Links::makerDomain());
        QVERIFY(window.lblLink()->font().underline());
        QCOMPARE(window.lblLink()->palette().color(QPalette::WindowText), QColor(0, 0, 255));

        QVERIFY(window.imgDonate()->focusPolicy() & Qt::TabFocus);

        QCOMPARE(window.Button1()->text(), QStringLiteral("OK"));
        QCOMPARE(window.btnLicense()->text(), QStringLiteral("License Agreement"));
        for (QPushButton *button : {window.Button1(), window.btnLicense()}) {
            QVERIFY(button->isDefault());
            QVERIFY(button->font().bold());
            QCOMPARE(button->font().pixelSize(), 12);
        }
    }

    void openingTexts_data()
    {
        QTest::addColumn<QString>("flavor");
        QTest::addColumn<QString>("terminator");
        // Each row pairs a build flavour with the line terminator expected inside the author
        // block.
        QTest::newRow("macOS") << "macos" << "\n";
        QTest::newRow("Windows") << "windows" << "\r\n";
    }
    void openingTexts()
    {
        QFETCH(QString, flavor);
        QFETCH(QString, terminator);
        const Flavor f = flavorNamed(flavor);
        WinAbout window(f);

        const QString executable = App()->executableDisplayName();
        // On Windows the title is the executable's display name with its last four characters
        // dropped, so "Name.exe" becomes "Name"; other builds show a fixed name.
        const QString expectedTitle = f.kind == Flavor::Kind::Windows ? executable.left(executable.size() - 4)
                                                                      : QStringLiteral("Tallywick");
        QCOMPARE(window.lblProgramName()->text(), expectedTitle);

        // The major version is checked on its own first, so a version change fails with a clearer
        // message than the text comparison below would give.
        QCOMPARE(App()->version().major, 1);
        QCOMPARE(window.lblVersionNumber()->text(), QStringLiteral("1.0.0"));

        const QString block = window.lblCopywrite()->text();
        QCOMPARE(block, QStringLiteral("Written by: Orla Penhallow") + terminator
                            + QStringLiteral("Copywrite: August 2025") + terminator
                            + QStringLiteral("Copywrite by: Orla Penhallow"));
        // These counts pin down the terminator: both builds have two line breaks, and carriage
        // returns appear only in the "\r\n" row.
        QCOMPARE(block.count(QLatin1Char('\n')), 2);
        QCOMPARE(block.count(QLatin1Char('\r')), terminator.size() == 2 ? 2 : 0);
        // The label must equal WinAbout::authorBlock for the same flavour, so the static text and
        // the shown text cannot drift apart.
        QCOMPARE(block, WinAbout::authorBlock(f));
    }

    void cacheKeepsOnlySuccessfulLoads()
    {
        TempTree tree;
        const QString path = tree.rootPath() + QStringLiteral("/later.png");
        CachedPicture cache(path);
        // No file exists yet, so get() returns a null pixmap and nothing is cached.
        QVERIFY(cache.get().isNull());
        QVERIFY(!cache.isCached());

        // A failed load left nothing behind: the next request tries again.
        writeTwoColourPicture(tree, QStringLiteral("later.png"), QSize(30, 20));
        const QPixmap first = cache.get();
        QCOMPARE(first.size(), QSize(30, 20));
        QVERIFY(cache.isCached());

        // Once loaded, the same picture comes back, even with the file gone.
        QVERIFY(QFile::remove(path));
        const QPixmap again = cache.get();
        // Equal cache keys show that the pixmap kept from the first load comes back, because the
        // file is already deleted and could not be read again.
        QCOMPARE(again.cacheKey(), first.cacheKey());
    }

    void embeddedPictureIsUsed()
    {
        QVERIFY(!DonatePayPal().isNull());
        // Two calls with the same cache key show that the default picture is loaded once and then
        // reused.
        QCOMPARE(DonatePayPal().cacheKey(), DonatePayPal().cacheKey());
        WinAbout window(Flavor::macOS());
        QCOMPARE(window.imgDonate()->pixmap().size(), QSize(190, 105));
    }

    // Any picture ends up exactly 190 x 105, stretched without keeping its
    // aspect: a wide, flat picture fills the view to the top and bottom.
    void pictureStretchedToView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide and flat") << QSize(400, 40);
        QTest::newRow("tall and narrow") << QSize(20, 300);
        QTest::newRow("smaller") << QSize(50, 30);
    }
    void pictureStretchedToView()
    {
        QFETCH(QSize, size);
        TempTree tree;
        donatePayPalCache().setSource(writeTwoColourPicture(tree, QStringLiteral("badge.png"), size));
        WinAbout window(Flavor::macOS());
        const QImage shown = window.imgDonate()->pixmap().toImage();
        QCOMPARE(shown.size(), QSize(190, 105));
        // The four samples lie two or three pixels in from each corner, so red at both left
        // corners and blue at both right corners prove that the picture reaches all four edges of
        // the 190 x 105 view.
        QCOMPARE(QColor::fromRgba(shown.pixel(3, 2)), QColor(Qt::red));
        QCOMPARE(QColor::fromRgba(shown.pixel(3, 102)), QColor(Qt::red));
        QCOMPARE(QColor::fromRgba(shown.pixel(186, 2)), QColor(Qt::blue));
        QCOMPARE(QColor::fromRgba(shown.pixel(186, 102)), QColor(Qt::blue));
        // The cached original stays as it was loaded.
        QCOMPARE(DonatePayPal().size(), size);
    }

    void missingPictureStillOpens()
    {
        TempTree tree;
        donatePayPalCache().setSource(tree.rootPath() + QStringLiteral("/missing.png"));
        WinAbout *about = winAbout();
        // The source names a file that does not exist, so the view holds a null pixmap, yet the
        // window still fills its texts and still opens the donation address on a press at its
        // centre.
        QVERIFY(about->imgDonate()->pixmap().isNull());
        QCOMPARE(about->lblVersionNumber()->text(), QStringLiteral("1.0.0"));
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QTest::mousePress(about->imgDonate(), Qt::LeftButton, {}, QPoint(95, 50));
        QCOMPARE(m_dialogs.openedUrls, QList<QUrl>{Links::donationUrl()});
        QTest::mouseRelease(about->imgDonate(), Qt::LeftButton, {}, QPoint(95, 50));
    }

    void createdHiddenAndOnlyHiddenByOk()
    {
        WinAbout *about = winAbout();
        QVERIFY(about);
        // The window is created hidden, and a second call to winAbout() returns the same pointer.
        QVERIFY(!about->isVisible());
        QCOMPARE(winAbout(), about);

        about->show();
        QVERIFY(about->isVisible());
        const qint64 pictureKey = about->imgDonate()->pixmap().cacheKey();
        const QString name = about->lblProgramName()->text();
        // The QPointer turns null if the window is deleted; it is still set after OK and a
        // deferred-delete pass, which shows that OK only hides the window.
        const QPointer<WinAbout> guard(about);

        QTest::mouseClick(about->Button1(), Qt::LeftButton);
        QVERIFY(!about->isVisible());
        processDeletes();
        QVERIFY(!guard.isNull());
        QCOMPARE(winAbout(), about);

        about->show();
        QVERIFY(about->isVisible());
        QCOMPARE(about->lblProgramName()->text(), name);
        QCOMPARE(about->lblVersionNumber()->text(), QStringLiteral("1.0.0"));
        // Not scaled a second time: the very same picture is shown.
        QCOMPARE(about->imgDonate()->pixmap().cacheKey(), pictureKey);
        QCOMPARE(about->imgDonate()->pixmap().size(), QSize(190, 105));
    }

    // The link and the picture act as the button goes down, not on release,
    // and leave the window open and unchanged.
    void mouseDownOpensAddress_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("web link") << "lblLink" << Links::makerUrl();
        QTest::newRow("donation picture") << "imgDonate" << Links::donationUrl();
    }
    void mouseDownOpensAddress()
    {
        QFETCH(QString, control);
        QFETCH(QUrl, expected);
        WinAbout *about = winAbout();
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QWidget *target = about->findChild<QWidget *>(control);
        QVERIFY(target);

        // The address is checked between press and release, so it must be opened on the press
        // alone.
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(m_dialogs.openedUrls, QList<QUrl>{expected});
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(5, 5));
        // Still one entry after the release, so the release does not open the address a second
        // time.
        QCOMPARE(m_dialogs.openedUrls.size(), 1);
        QVERIFY(about->isVisible());
        QCOMPARE(about->lblLink()->text(), Links::makerDomain());

        // Called directly, each handler returns false and appends its own address, so the list
        // grows to three entries in call order.
        QVERIFY(!about->lblLink_MouseDown(0, 0));
        QVERIFY(!about->imgDonate_MouseDown(0, 0));
        QCOMPARE(m_dialogs.openedUrls, (QList<QUrl>{expected, Links::makerUrl(), Links::donationUrl()}));
        // The first address opened must belong to a host under example.com or example.org.
        QVERIFY(m_dialogs.openedUrls.first().host().endsWith(QLatin1String("example.com"))
                || m_dialogs.openedUrls.first().host().endsWith(QLatin1String("example.org")));
    }

    void licenseButtonOpensOneLicenceWindow()
    {
        WinAbout *about = winAbout();
        about->show();
        QTest::mouseClick(about->btnLicense(), Qt::LeftButton);
        QPointer<WinLicense> license = existingWinLicense();
        QVERIFY(license);
        QVERIFY(license->isVisible());

        QTest::mouseClick(about->btnLicense(), Qt::LeftButton);
        // A second click must reuse the licence window already open: the same pointer, and exactly
        // one WinLicense among the top-level widgets.
        QCOMPARE(existingWinLicense(), license.data());
        int licenceWindows = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            licenceWindows += qobject_cast<WinLicense *>(w) ? 1 : 0;
        QCOMPARE(licenceWindows, 1);
        QVERIFY(about->isVisible());

        // OK in the licence window closes only that window.
        QTest::mouseClick(license->btnOK(), Qt::LeftButton);
        // Unlike the About window's OK, the licence window's OK deletes its window, so the
        // QPointer is null after deferred deletes, while About stays visible and stays the same
        // object.
        processDeletes();
        QVERIFY(license.isNull());
        QVERIFY(about->isVisible());
        QCOMPARE(winAbout(), about);
    }
};

// The test class is declared with Q_OBJECT in this .cpp file, so its moc output is included right
// after this line.
TALLYWICK_GUI_TEST_MAIN(TestAboutWindow)
#include "test_about_window.moc"
