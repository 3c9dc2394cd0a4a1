#pragma once
// "Results": the full report of the last communication, one list line per fact, with the buttons to
// fetch skipped large messages and to open the support page. User-interface thread.

#include "suite/CVDialog.h"

#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <string>

class CMailCommunicator;
class QListWidget;
class QPushButton;
struct TLastCommunicationStatus;

class CCommunicationStatusDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6060;
    static constexpr std::uint32_t kIdOk = 1;
    static constexpr std::uint32_t kIdCancel = 2;
    static constexpr std::uint32_t kIdReceiveLarge = 7060;
    static constexpr std::uint32_t kIdResultsList = 7062;
    static constexpr std::uint32_t kIdSupport = 7064;
    // The dialog's object name; its buttons are known by the ids above.
    static constexpr const char* kScriptName = "CommunicationStatusDlg";

    // Opens a web page; true when it could. QDesktopServices::openUrl unless replaced.
    using TUrlOpener = std::function<bool(const QUrl&)>;
    static void SetUrlOpener(TUrlOpener opener); // an empty function restores the default

    // status: the report to show (the communicator's; a null one shows an empty report). Everything
    // is taken from it now (the communicator may replace its report while the dialog is open); the
    // own service's mail server is read from the profile (string 324) now too.
    explicit CCommunicationStatusDlg(const TLastCommunicationStatus* status, QWidget* parent = nullptr);

    // Shows the dialog modally and carries out the pressed button; returns its id.
    int Run();
    // The Results command: the dialog on the communicator's last report, without a parent.
    static int ShowLastCommunication();

    // Receive Large Messages Now asks this communicator (GetMailCommunicator() unless set).
    void SetCommunicator(CMailCommunicator* comm) { m_comm = comm; }

    QStringList Lines() const;
    QPushButton* Button(std::uint32_t id) const;
    // The page Go to Support opens: the profile's setting when it is a web address (http or https),
    // else none. A configuration file is outside input: nothing but a web page is handed to the
    // desktop.
    static QUrl SupportPageUrl();

private:
    void PlaceButtons(bool skipped, bool serverTrouble);
    void Carry(int pressed);

    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_receiveLarge;
    QPushButton* m_support;
    CMailCommunicator* m_comm = nullptr;
};
