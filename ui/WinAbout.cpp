#include "ui/WinAbout.h"

#include "app/App.h"
#include "ui/DialogService.h"
#include "ui/Links.h"
#include "ui/Pictures.h"
#include "ui/WinLicense.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace {

constexpr QSize kContentSize(234, 398);

QPointer<WinAbout> g_winAbout;

template <class Label = QLabel>
Label *makeLabel(const QString &text, int fontSize, const QColor &colour)
{
    auto *label = new Label;
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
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
    button->setAutoDefault(false);
    // Both buttons carry the default mark; Return answers OK (see below).
    button->setDefault(true);
    button->setFlat(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

void PressLabel::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT mouseDown(at.x(), at.y());
    QLabel::mousePressEvent(event);
}

WinAbout::WinAbout(const Flavor &flavor, QWidget *parent) : DesignWindow(kContentSize, parent), m_flavor(flavor)
{
    Layout();
    CreateControls();
    Event_Opening();
}

void WinAbout::Layout()
{
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(titleOnlyWindowFlags());
    setWindowModality(Qt::NonModal);
    resizeContent(kContentSize);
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

    auto *link = makeLabel<PressLabel>(Links::makerDomain(), 0, QColor(0, 0, 255));
    QFont linkFont = link->font();
    linkFont.setUnderline(true);
    link->setFont(linkFont);
    m_lblLink = addControl(link, "lblLink", QRect(20, 198, 200, 20), AnchorLeft | AnchorTop);
    connect(link, &PressLabel::mouseDown, this, [this](qint64 x, qint64 y) { lblLink_MouseDown(x, y); });

    auto *donate = new PressLabel;
    donate->setPixmap(DonatePayPal());
    donate->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    donate->setScaledContents(false);
    donate->setFocusPolicy(Qt::StrongFocus);
    m_imgDonate = addControl(donate, "imgDonate", QRect(24, 239, 190, 105), AnchorLeft | AnchorTop);
    connect(donate, &PressLabel::mouseDown, this, [this](qint64 x, qint64 y) { imgDonate_MouseDown(x, y); });

    m_btnLicense = addControl(makeButton(QStringLiteral("License Agreement")), "btnLicense", QRect(52, 164, 130, 22),
                              AnchorLeft | AnchorTop);
    connect(m_btnLicense, &QPushButton::clicked, this, [this] { btnLicense_Pressed(); });

    // Of the two buttons marked default, OK answers Return and Enter.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, m_button1, &QPushButton::click);
    }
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
    m_lblProgramName->setText(m_flavor.programTitle(App() ? App()->executableDisplayName() : QString()));

    const VersionData version = App() ? App()->version() : VersionData();
    m_lblVersionNumber->setText(QString::number(version.major) + QLatin1Char('.') + QString::number(version.minor)
                                + QLatin1Char('.') + QString::number(version.bugFix));

    m_lblCopywrite->setText(authorBlock(m_flavor));

    // The donation picture is drawn stretched to exactly the view's size.
    const QPixmap source = m_imgDonate->pixmap();
    if (!source.isNull()) {
        const QSize size = m_imgDonate->size();
        QPixmap scaled(size);
        scaled.fill(Qt::transparent);
        {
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
    winLicense()->setVisible(true);
}

WinAbout *winAbout()
{
    if (!g_winAbout) {
        g_winAbout = new WinAbout();
        g_winAbout->setAttribute(Qt::WA_DeleteOnClose, false);
        g_winAbout->centreOnScreen();
    }
    return g_winAbout;
}
