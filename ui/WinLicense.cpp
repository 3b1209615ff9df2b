/*
 * Builds the licence window and keeps one shared instance of it. The constructor runs Layout,
 * CreateControls and Event_Opening in that order, and the order matters: Event_Opening writes into
 * the text box that CreateControls makes. The text is the licence lines joined by the flavor's
 * terminator, with the running program's title in it. winLicense() builds, shows and centres a
 * window only when the QPointer is null. closeEvent clears that pointer, and WA_DeleteOnClose then
 * deletes the window.
 */
#include "ui/WinLicense.h"

#include "ui/App.h"
#include "ui/Links.h"

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace {

// The design size. The text box (600x537 at the top) and the OK button (at 505,543) are placed
// inside it.
constexpr QSize kLicenseSize(600, 576);
constexpr QSize kMinimumContent(64, 64);

// Becomes null by itself once the window is deleted; closeEvent nulls it earlier, as soon as the
// close starts.
QPointer<WinLicense> g_winLicense;

QString runningProgramTitle(const Flavor &flavor)
{
    // Without an App() the title is made from an empty display name.
    return flavor.programTitle(App() ? App()->executableDisplayName() : QString());
}

} // namespace

WinLicense::WinLicense(const Flavor &flavor, QWidget *parent) : DesignWindow(kLicenseSize, parent), m_flavor(flavor)
{
    // Closing the window discards it; the next request builds a new one.
    setAttribute(Qt::WA_DeleteOnClose, true);
    Layout();
    CreateControls();
    Event_Opening();
}

void WinLicense::Layout()
{
    setWindowTitle(QStringLiteral("License Agreement"));
    setWindowFlags(titleOnlyWindowFlags());
    setWindowModality(Qt::NonModal);
    setContentMinimumSize(kMinimumContent);
    resizeContent(kLicenseSize);
}

void WinLicense::CreateControls()
{
    auto *text = new QTextEdit;
    {
        QPalette pal = text->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        // The selection is not shown while the window is inactive.
        pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
        text->setPalette(pal);
    }
    // Anchored on all four sides, the text box grows with the window, while the OK button stays at
    // the bottom-right corner.
    m_txtLicense = addControl(text, "txtLicense", QRect(0, 0, 600, 537),
                              AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    text->setFrameShape(QFrame::StyledPanel);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setLineWrapMode(QTextEdit::WidgetWidth);
    text->setFont(designFont(14, false));
    text->setAlignment(Qt::AlignLeading);
    // Edits last only as long as this instance, because the next window fills in the text again.
    text->setReadOnly(false);
    text->setAcceptRichText(true);
    text->setTabChangesFocus(true);
    // Takes focus when clicked, but Tab passes it by.
    text->setFocusPolicy(Qt::ClickFocus);

    auto *ok = new QPushButton(QStringLiteral("OK"));
    {
        QPalette pal = ok->palette();
        pal.setColor(QPalette::Button, QColor(128, 255, 128));
        pal.setColor(QPalette::ButtonText, Qt::black);
        ok->setPalette(pal);
    }
    m_btnOK = addControl(ok, "btnOK", QRect(505, 543, 84, 24), AnchorRight | AnchorBottom);
    // A flat button that paints its own background colour.
    ok->setFlat(true);
    ok->setAutoFillBackground(true);
    ok->setCheckable(false);
    ok->setAutoDefault(false);
    ok->setDefault(false);
    ok->setFont(designFont(15, true, QStringLiteral("Consolas"), QFont::Monospace));
    ok->setFocusPolicy(Qt::ClickFocus);
    connect(ok, &QPushButton::clicked, this, [this] { btnOK_Pressed(); });
    // Esc presses OK, so Esc also closes the window.
    addButtonShortcut(QKeySequence(Qt::Key_Escape), ok);

    text->setAccessibleName(QStringLiteral("License Agreement text"));
    text->setAccessibleDescription(QStringLiteral("The terms of the donationware licence"));
    ok->setAccessibleDescription(QStringLiteral("Close the License Agreement window. Shortcut: Esc"));
}

QStringList WinLicense::licenseLines(const QString &programTitle)
{
    // The order of entries fixes the layout: the title lands on the third line, and each empty
    // QString becomes a blank line once the lines are joined.
    return {
        QStringLiteral("Donationware License Agreement"),
        QString(),
        QStringLiteral("Software Title: ") + programTitle,
        QStringLiteral("Copyright \u00A9 2025 Brennock Software. All rights reserved."),
        QString(),
        QStringLiteral("This program is donationware: it costs nothing, and donations keep it going."),
        QString(),
        QStringLiteral("You are granted the right to use this program free of charge for personal and "
                       "non-commercial purposes."),
        QString(),
        QStringLiteral("\u2696\uFE0F Terms of Use"),
        QStringLiteral(" - You may install and use the program on as many computers as you like."),
        QStringLiteral(" - You may share unchanged copies of the program, free of charge, together with this "
                       "agreement."),
        QStringLiteral(" - You may not sell the program or distribute modified copies of it."),
        QStringLiteral(" - You may not remove or change the copyright notice or this agreement."),
        QString(),
        QStringLiteral("\u26A0\uFE0F Disclaimer"),
        QStringLiteral("The program is provided \"as is\", without warranty of any kind, express or implied; "
                       "the author is not liable for any damage arising from its use."),
        QString(),
        QStringLiteral("\U0001F4AC Contact"),
        QStringLiteral("For donations, commercial licensing, or inquiries, please visit:"),
        QStringLiteral("\U0001F310 ") + Links::makerDomain(),
        QStringLiteral("\u2709\uFE0F ") + Links::supportEmail(),
    };
}

QString WinLicense::licenseText(const Flavor &flavor, const QString &programTitle)
{
    return flavor.joinLines(licenseLines(programTitle));
}

void WinLicense::Event_Opening()
{
    // Uses the flavor passed to the constructor, so the line terminator is that flavor's, whatever
    // the current one is.
    m_txtLicense->setPlainText(licenseText(m_flavor, runningProgramTitle(m_flavor)));
}

void WinLicense::btnOK_Pressed()
{
    close();
}

void WinLicense::closeEvent(QCloseEvent *event)
{
    // From here on the window is on its way out: the next request for the
    // shared window must build a new one, even before this one is deleted.
    if (g_winLicense == this)
        g_winLicense = nullptr;
    // Accepting lets the close go on; WA_DeleteOnClose then deletes the window.
    event->accept();
}

WinLicense *winLicense()
{
    if (!g_winLicense) {
        g_winLicense = new WinLicense();
        g_winLicense->show();
        // Centred only when it is newly built; a window that is already open keeps its place and
        // its text.
        g_winLicense->centreOnScreen();
    }
    return g_winLicense;
}

WinLicense *existingWinLicense()
{
    // Null when no shared window is open.
    return g_winLicense;
}
