#pragma once
// The About window: the program's name and version, the author block, a link
// to the maker's web site, a clickable donation picture and a button that
// opens the licence window.
//
// winAbout() is the one shared instance. It is created hidden, shown on
// request, and its OK button only hides it: texts and picture are built once
// per program run.

#include "ui/Flavor.h"
#include "ui/DesignWindow.h"

#include <QLabel>

class QPushButton;

// A label that acts like a link: it reports the mouse button going down
// (not its release), and, while it has the keyboard focus, Space, Return or
// Enter, or a screen reader's press action. It shows a focus frame.
class PressLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // Does what a press with the keyboard does.
    void activate() { Q_EMIT keyActivated(); }
Q_SIGNALS:
    void mouseDown(qint64 x, qint64 y);
    void keyActivated();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

class WinAbout final : public DesignWindow {
    Q_OBJECT
public:
    explicit WinAbout(const Flavor &flavor = Flavor::current(), QWidget *parent = nullptr);

    const Flavor &flavor() const { return m_flavor; }

    QLabel *lblProgramName() const { return m_lblProgramName; }
    QLabel *lblVersionNumber() const { return m_lblVersionNumber; }
    QLabel *lblCopywrite() const { return m_lblCopywrite; }
    QPushButton *Button1() const { return m_button1; }
    PressLabel *lblLink() const { return m_lblLink; }
    PressLabel *imgDonate() const { return m_imgDonate; }
    QPushButton *btnLicense() const { return m_btnLicense; }

    // The three-line author block, joined by the build's terminator.
    static QString authorBlock(const Flavor &flavor);

    void Button1_Pressed();
    bool lblLink_MouseDown(qint64 x, qint64 y);
    bool imgDonate_MouseDown(qint64 x, qint64 y);
    void btnLicense_Pressed();
    void Event_Opening();

private:
    void Layout();
    void CreateControls();
    void DescribeControls();

    Flavor m_flavor;
    QLabel *m_lblProgramName = nullptr;
    QLabel *m_lblVersionNumber = nullptr;
    QLabel *m_lblCopywrite = nullptr;
    QPushButton *m_button1 = nullptr;
    PressLabel *m_lblLink = nullptr;
    PressLabel *m_imgDonate = nullptr;
    QPushButton *m_btnLicense = nullptr;
};

// The shared About window; the first call creates it, hidden.
WinAbout *winAbout();
