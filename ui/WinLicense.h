#pragma once
// The licence-agreement window: the program's donationware licence as an
// editable block of text and a green OK button that closes the window.
//
// winLicense() is the one shared instance. It is created visible; OK closes
// and deletes it, and the next request builds a fresh one with a fresh text.
// While it stays open, further requests return it unchanged, edits included.

#include "ui/Flavor.h"
#include "ui/DesignWindow.h"

class QPushButton;
class QTextEdit;

class WinLicense final : public DesignWindow {
    Q_OBJECT
public:
    explicit WinLicense(const Flavor &flavor = Flavor::current(), QWidget *parent = nullptr);

    const Flavor &flavor() const { return m_flavor; }

    QTextEdit *txtLicense() const { return m_txtLicense; }
    QPushButton *btnOK() const { return m_btnOK; }

    // The 22 lines of the licence text, with the program title on line 3.
    static QStringList licenseLines(const QString &programTitle);
    // The licence text as shown: the lines joined by the build's terminator.
    static QString licenseText(const Flavor &flavor, const QString &programTitle);

    void btnOK_Pressed();
    void Event_Opening();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Layout();
    void CreateControls();

    Flavor m_flavor;
    QTextEdit *m_txtLicense = nullptr;
    QPushButton *m_btnOK = nullptr;
};

// The shared licence window; creates (and so shows) it when there is none.
WinLicense *winLicense();
// The shared licence window if one is open, without creating one.
WinLicense *existingWinLicense();
