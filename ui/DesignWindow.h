#pragma once
// Base of Tallywick's windows: a window whose controls are placed at fixed
// design positions inside a content area of a design size, each anchored to
// some of the content area's edges. When the window is resized, a control
// keeps its distance to the edges it is anchored to (anchored to both left
// and right it stretches, to the bottom only it moves).
//
// The window also keeps its controls in creation order, so they can be
// walked by index (ReadCommandLine does this).

#include <QFont>
#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QVector>

#include <functional>

enum Anchor : unsigned {
    AnchorLeft = 1,
    AnchorTop = 2,
    AnchorRight = 4,
    AnchorBottom = 8,
};

// Design font sizes are in the same device-independent units as positions,
// so a window looks as designed on every platform. A family, when given, is
// preferred; the style hint picks a close match where it is missing.
QFont designFont(int size, bool bold, const QString &family = QString(),
                 QFont::StyleHint hint = QFont::AnyStyle);

// Window flags of a window with a title bar but no close, minimise,
// maximise or full-screen button.
Qt::WindowFlags titleOnlyWindowFlags();

class QAbstractButton;

class DesignWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DesignWindow(QSize designSize, QWidget *parent = nullptr);

    int controlCount() const { return static_cast<int>(m_controls.size()); }
    QWidget *control(int index) const;
    QWidget *content() const { return m_content; }
    // Size of the content area, where design positions are measured.
    QSize contentSize() const;
    // Sets the content area's size; the window grows around it.
    void resizeContent(QSize size);
    void setContentMinimumSize(QSize size);
    // Places the window's frame centred on the primary screen.
    void centreOnScreen();

    // Where a control sits for a content area of the given size.
    QRect placement(int index, QSize contentSize) const;

    // Menu commands are bound by item name: a window registers a handler
    // under an item's name; the handler reports whether it handled it.
    using MenuHandler = std::function<bool()>;
    void addMenuHandler(const QString &itemName, MenuHandler handler);
    bool hasMenuHandler(const QString &itemName) const { return m_menuHandlers.contains(itemName); }
    // Runs the handler registered under the name; false when there is none.
    bool handleMenuCommand(const QString &itemName);

    // A key that acts anywhere in this window, whichever control has the
    // focus (and while none has, as during an analysis).
    void addWindowShortcut(const QKeySequence &keys, std::function<void()> action);
    // A key that presses a button while the button is enabled and shown.
    void addButtonShortcut(const QKeySequence &keys, QAbstractButton *button);

protected:
    // Adds a control under a name at its design rectangle.
    template <class W>
    W *addControl(W *widget, const char *name, QRect designRect, unsigned anchors)
    {
        addControlWidget(widget, name, designRect, anchors);
        return widget;
    }

private:
    class Surface;
    struct Placed {
        QPointer<QWidget> widget;
        QRect rect;
        unsigned anchors = 0;
    };
    void addControlWidget(QWidget *widget, const char *name, QRect designRect, unsigned anchors);
    void layoutControls();

    QSize m_designSize;
    QWidget *m_content = nullptr;
    QVector<Placed> m_controls;
    QHash<QString, MenuHandler> m_menuHandlers;
};
