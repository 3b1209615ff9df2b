/*
 * Places child controls at design rectangles inside a central Surface widget. Whenever that
 * surface is resized, it moves them again by each control's anchors, using the difference between
 * the current size and the design size. It also binds menu handlers by item name and adds
 * window-wide shortcuts. Controls are kept in a list in the order they were added, and placement()
 * indexes that list, so a control's index is its creation order.
 */
#include "ui/DesignWindow.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>

class DesignWindow::Surface final : public QWidget {
public:
    explicit Surface(DesignWindow *owner) : QWidget(owner), m_owner(owner) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Each resize lays every control out afresh from its design rectangle, so positions never
        // drift after many resizes.
        m_owner->layoutControls();
    }

private:
    DesignWindow *m_owner;
};

QFont designFont(int size, bool bold, const QString &family, QFont::StyleHint hint)
{
    QFont font;
    if (!family.isEmpty())
        font.setFamilies({family});
    if (hint != QFont::AnyStyle)
        font.setStyleHint(hint);
    font.setPixelSize(size);
    font.setBold(bold);
    // Italic and underline are cleared explicitly so the font never carries them over from the
    // default font.
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

Qt::WindowFlags titleOnlyWindowFlags()
{
    // CustomizeWindowHint turns off the default title-bar buttons, while WindowTitleHint keeps the
    // title bar itself.
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

DesignWindow::DesignWindow(QSize designSize, QWidget *parent)
    : QMainWindow(parent), m_designSize(designSize), m_content(new Surface(this))
{
    m_content->setObjectName(QStringLiteral("content"));
    setCentralWidget(m_content);
    m_content->setMaximumSize(32000, 32000);
}

QWidget *DesignWindow::control(int index) const
{
    if (index < 0 || index >= m_controls.size())
        return nullptr;
    return m_controls.at(index).widget;
}

QSize DesignWindow::contentSize() const
{
    return m_content->size();
}

void DesignWindow::resizeContent(QSize size)
{
    // The menu bar (where a window has one inside its frame) sits above the
    // content area; everything else of the window is the content area.
    int menuHeight = 0;
    // A native menu bar lives outside the window, so only a menu bar drawn inside the window adds
    // to its height.
    if (auto *bar = qobject_cast<QMenuBar *>(menuWidget()); bar && !bar->isNativeMenuBar())
        menuHeight = bar->sizeHint().height();
    resize(size.width(), size.height() + menuHeight);
}

void DesignWindow::setContentMinimumSize(QSize size)
{
    m_content->setMinimumSize(size);
}

void DesignWindow::centreOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    // The frame, not just the client area, is centred, so the title bar counts; the available
    // geometry leaves out task bars and docks.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

QRect DesignWindow::placement(int index, QSize size) const
{
    const Placed &p = m_controls.at(index);
    // A 400x300 design with 500x350 content gives dw = 100 and dh = 50. A control anchored left
    // and right grows 100 wider, one anchored right only moves 100 to the right, and one anchored
    // left only, or to neither side, stays put.
    const int dw = size.width() - m_designSize.width();
    const int dh = size.height() - m_designSize.height();
    QRect r = p.rect;
    if ((p.anchors & AnchorRight) && (p.anchors & AnchorLeft))
        r.setWidth(r.width() + dw);
    else if (p.anchors & AnchorRight)
        r.moveLeft(r.left() + dw);
    if ((p.anchors & AnchorBottom) && (p.anchors & AnchorTop))
        r.setHeight(r.height() + dh);
    else if (p.anchors & AnchorBottom)
        r.moveTop(r.top() + dh);
    return r;
}

void DesignWindow::addControlWidget(QWidget *widget, const char *name, QRect designRect, unsigned anchors)
{
    widget->setParent(m_content);
    widget->setObjectName(QString::fromLatin1(name));
    m_controls.push_back({widget, designRect, anchors});
    // Placed at once for the current content size, so a control added after a resize does not wait
    // at its design spot for the next resize.
    widget->setGeometry(placement(static_cast<int>(m_controls.size()) - 1, m_content->size()));
}

void DesignWindow::layoutControls()
{
    const QSize size = m_content->size();
    for (int i = 0; i < m_controls.size(); ++i) {
        // QPointer becomes null once a control is deleted; such entries stay in the list, keeping
        // later indexes, but are skipped.
        if (QWidget *w = m_controls.at(i).widget)
            w->setGeometry(placement(i, size));
    }
}

void DesignWindow::addMenuHandler(const QString &itemName, MenuHandler handler)
{
    // insert replaces any earlier handler under the same name.
    m_menuHandlers.insert(itemName, std::move(handler));
}

bool DesignWindow::handleMenuCommand(const QString &itemName)
{
    const auto it = m_menuHandlers.constFind(itemName);
    // An empty std::function registered under a name counts as no handler.
    if (it == m_menuHandlers.constEnd() || !*it)
        return false;
    // A copy: the handler may replace the registration while it runs.
    const MenuHandler handler = *it;
    return handler();
}

void DesignWindow::addWindowShortcut(const QKeySequence &keys, std::function<void()> action)
{
    auto *shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
}

void DesignWindow::addButtonShortcut(const QKeySequence &keys, QAbstractButton *button)
{
    addWindowShortcut(keys, [button] {
        // The check runs when the key is pressed, so a button that is hidden or disabled at that
        // moment ignores the key.
        if (button->isEnabled() && button->isVisible())
            button->click();
    });
}
