/*
 * Builds the About window and the PressLabel it uses for its link and donation picture. PressLabel
 * turns a mouse press, an activation key or a screen reader's press action into a signal, and
 * takes those keys from the window's shortcuts while it has the focus. The window sets itself up
 * in four steps: layout, controls, their accessible texts, then the texts and scaled picture in
 * Event_Opening. The OK button, Return, Enter and Esc only hide it. winAbout() keeps one instance
 * in a QPointer and recreates it if it is ever destroyed.
 */
#include "ui/WinAbout.h"

#include "ui/App.h"
#include "ui/Appearance.h"
#include "ui/DialogService.h"
#include "ui/Links.h"
#include "ui/Pictures.h"
#include "ui/WinLicense.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

constexpr QSize kAboutSize(234, 398);

// A QPointer turns null if the window is deleted, so winAbout() builds a new one rather than
// returning a dangling pointer.
QPointer<WinAbout> g_winAbout;

// What a screen reader sees of a PressLabel: a link, named by its text or
// its accessible name, with a press action that does what a click does.
class AccessiblePressLabel final : public QAccessibleWidget {
public:
    explicit AccessiblePressLabel(PressLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        // An explicitly set accessible name, as the donation picture has, wins; the link label
        // falls back to its visible text.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<PressLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    // The press action is listed first, ahead of whatever actions QAccessibleWidget already
    // offers.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &actionName) override
    {
        // Pressing through a screen reader emits keyActivated, the same signal as Space or Return.
        if (actionName == pressAction())
            static_cast<PressLabel *>(widget())->activate();
        else
            QAccessibleWidget::doAction(actionName);
    }
    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        return actionName == pressAction() ? QStringList{QStringLiteral("Space"), QStringLiteral("Return")}
                                           : QStringList{};
    }
};

QAccessibleInterface *pressLabelAccessible(const QString &className, QObject *object)
{
    // Any other class gets nullptr, so Qt goes on to its other factories or its default interface.
    if (className == QLatin1String("PressLabel"))
        if (auto *label = qobject_cast<PressLabel *>(object))
            return new AccessiblePressLabel(label);
    return nullptr;
}

bool isActivationKey(const QKeyEvent *event)
{
    // Keypad Enter carries KeypadModifier, so that modifier is allowed too; with Shift, Ctrl or
    // Alt held the keys do not activate.
    return event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier
               ? event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
               : false;
}

template <class Label = QLabel>
Label *makeLabel(const QString &text, int fontSize, const QColor &colour,
                 QPalette::ColorRole darkRole = QPalette::WindowText)
{
    // A size of 0 keeps the widget's default font, as the link label does before it is underlined.
    auto *label = new Label;
    // The design colour; the palette's own on a dark window.
    Appearance::keepReadable(label, colour, darkRole);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    label->setFocusPolicy(Qt::NoFocus);
    if (fontSize > 0)
        label->setFont(designFont(fontSize, false));
    return label;
}

QPushButton *makeButton(const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setFont(designFont(12, true));
    // autoDefault is off so focus moving between buttons does not move the default mark; Return is
    // routed by the explicit shortcuts instead.
    button->setAutoDefault(false);
    // Both buttons carry the default mark; Return answers OK (see below).
    button->setDefault(true);
    button->setFlat(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

bool PressLabel::event(QEvent *event)
{
    // With the focus here, the activation keys belong to this label, not to
    // the window's Return shortcut.
    if (event->type() == QEvent::ShortcutOverride && isActivationKey(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the key to keyPressEvent here rather than firing
        // the window's Return or Enter shortcut on OK.
        event->accept();
        return true;
    }
    return QLabel::event(event);
}

void PressLabel::mousePressEvent(QMouseEvent *event)
{
    // The position is in the label's own coordinates; the base handler still runs afterwards.
    const QPoint at = event->position().toPoint();
    Q_EMIT mouseDown(at.x(), at.y());
    QLabel::mousePressEvent(event);
}

void PressLabel::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is ignored, so holding Space or Return activates once per press.
    if (isActivationKey(event) && !event->isAutoRepeat()) {
        activate();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void PressLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    // The focus frame is drawn over the label's contents only while it has the focus; the keyboard
    // is the only way to see which label is focused.
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

WinAbout::WinAbout(const Flavor &flavor, QWidget *parent) : DesignWindow(kAboutSize, parent), m_flavor(flavor)
{
    // The factory is installed once per process, however many About windows are built.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(pressLabelAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    // The order matters: DescribeControls and Event_Opening use the pointers CreateControls sets.
    Layout();
    CreateControls();
    DescribeControls();
    Event_Opening();
}

void WinAbout::Layout()
{
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(titleOnlyWindowFlags());
    setWindowModality(Qt::NonModal);
    resizeContent(kAboutSize);
    // Not resizable.
    setFixedSize(size());
}

void WinAbout::CreateControls()
{
    m_lblProgramName = addControl(makeLabel(QStringLiteral("Program Name"), 20, Qt::black), "lblProgramName",
                                  QRect(10, 7, 212, 35), AnchorLeft | AnchorTop);
    m_lblVersionNumber = addControl(makeLabel(QStringLiteral("Version Number"), 16, Qt::black), "lblVersionNumber",
                                    QRect(10, 54, 212, 27), AnchorLeft | AnchorTop);
    m_lblCopywrite = addControl(makeLabel(QStringLiteral("Copywrite Information") + m_flavor.lineTerminator, 12,
                                          Qt::black),
                                "lblCopywrite", QRect(10, 93, 212, 59), AnchorLeft | AnchorTop);

    m_button1 = addControl(makeButton(QStringLiteral("OK")), "Button1", QRect(81, 356, 80, 22),
                           AnchorLeft | AnchorTop);
    connect(m_button1, &QPushButton::clicked, this, [this] { Button1_Pressed(); });

    auto *link = makeLabel<PressLabel>(Links::makerDomain(), 0, QColor(0, 0, 255), QPalette::Link);
    QFont linkFont = link->font();
    linkFont.setUnderline(true);
    link->setFont(linkFont);
    m_lblLink = addControl(link, "lblLink", QRect(20, 198, 200, 20), AnchorLeft | AnchorTop);
    // The coordinates are passed on but the handler ignores them, which is why the key path passes
    // 0, 0.
    connect(link, &PressLabel::mouseDown, this, [this](qint64 x, qint64 y) { lblLink_MouseDown(x, y); });
    // Reachable with Tab and pressed with Space or Return, as a click does.
    link->setFocusPolicy(Qt::StrongFocus);
    connect(link, &PressLabel::keyActivated, this, [this] { lblLink_MouseDown(0, 0); });

    auto *donate = new PressLabel;
    // DonatePayPal() can give a null pixmap when the resource is missing; Event_Opening then skips
    // scaling.
    donate->setPixmap(DonatePayPal());
    donate->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    donate->setScaledContents(false);
    donate->setFocusPolicy(Qt::StrongFocus);
    m_imgDonate = addControl(donate, "imgDonate", QRect(24, 239, 190, 105), AnchorLeft | AnchorTop);
    connect(donate, &PressLabel::mouseDown, this, [this](qint64 x, qint64 y) { imgDonate_MouseDown(x, y); });
    connect(donate, &PressLabel::keyActivated, this, [this] { imgDonate_MouseDown(0, 0); });

    m_btnLicense = addControl(makeButton(QStringLiteral("License Agreement")), "btnLicense", QRect(52, 164, 130, 22),
                              AnchorLeft | AnchorTop);
    connect(m_btnLicense, &QPushButton::clicked, this, [this] { btnLicense_Pressed(); });

    // Of the two buttons marked default, OK answers Return and Enter; Esc
    // presses it too.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        addButtonShortcut(QKeySequence(key), m_button1);
}

void WinAbout::DescribeControls()
{
    m_lblProgramName->setAccessibleDescription(QStringLiteral("Program name"));
    m_lblVersionNumber->setAccessibleDescription(QStringLiteral("Version"));
    m_lblCopywrite->setAccessibleDescription(QStringLiteral("Author and copyright"));
    m_button1->setAccessibleDescription(QStringLiteral("Close the About window. Shortcut: Esc"));
    m_lblLink->setAccessibleDescription(QStringLiteral("Open the maker's web site in the browser"));
    m_imgDonate->setAccessibleName(QStringLiteral("Donate with PayPal"));
    m_imgDonate->setAccessibleDescription(QStringLiteral("Open the donation page in the browser"));
    m_btnLicense->setAccessibleDescription(QStringLiteral("Show the licence agreement"));
}

QString WinAbout::authorBlock(const Flavor &flavor)
{
    return flavor.joinLines({
        QStringLiteral("Written by: Orla Penhallow"),
        QStringLiteral("Copywrite: ") + QStringLiteral("August 2025"),
        QStringLiteral("Copywrite by: Orla Penhallow"),
    });
}

void WinAbout::Event_Opening()
{
    // Without an application object the title is built from an empty executable name and the
    // version from a default VersionData.
    m_lblProgramName->setText(m_flavor.programTitle(App() ? App()->executableDisplayName() : QString()));

    const VersionData version = App() ? App()->version() : VersionData();
    // The three parts are joined with dots, for example major 2, minor 5, bugFix 1 gives "2.5.1".
    m_lblVersionNumber->setText(QString::number(version.major) + QLatin1Char('.') + QString::number(version.minor)
                                + QLatin1Char('.') + QString::number(version.bugFix));

    m_lblCopywrite->setText(authorBlock(m_flavor));

    // The donation picture is drawn stretched to exactly the view's size.
    const QPixmap source = m_imgDonate->pixmap();
    if (!source.isNull()) {
        const QSize size = m_imgDonate->size();
        QPixmap scaled(size);
        // Filling with transparency first keeps any alpha in the picture clear rather than showing
        // undefined pixels.
        scaled.fill(Qt::transparent);
        {
            // The painter lives in its own block so it has finished with scaled before setPixmap
            // takes it.
            QPainter painter(&scaled);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRect(QPoint(0, 0), size), source, source.rect());
        }
        m_imgDonate->setPixmap(scaled);
    }
}

void WinAbout::Button1_Pressed()
{
    // Hidden, not closed: the window keeps its texts and picture.
    setVisible(false);
}

bool WinAbout::lblLink_MouseDown(qint64 x, qint64 y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    dialogs().openUrl(Links::makerUrl());
    return false;
}

bool WinAbout::imgDonate_MouseDown(qint64 x, qint64 y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    dialogs().openUrl(Links::donationUrl());
    return false;
}

void WinAbout::btnLicense_Pressed()
{
    // The licence window is only shown; this window stays open beside it.
    winLicense()->setVisible(true);
}

WinAbout *winAbout()
{
    if (!g_winAbout) {
        g_winAbout = new WinAbout();
        // Closing the window leaves the instance alive, so the next call shows the same window
        // with its texts and picture.
        g_winAbout->setAttribute(Qt::WA_DeleteOnClose, false);
        // Centring happens once, when the window is created; later requests leave it where the
        // user put it.
        g_winAbout->centreOnScreen();
    }
    return g_winAbout;
}
