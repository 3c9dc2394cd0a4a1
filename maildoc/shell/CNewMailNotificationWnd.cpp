/*
 * Turns the mail engine's notifications into what the user notices: two mail buttons in the main
 * window, a sound, a desktop notice and a password prompt. Attach subscribes to the communicator
 * and the folder tree, and OnEngineMessage then passes each message to its handler. A password
 * typed in AskPassword serves the session at once, but waits for the idle state, when the run's
 * status decides whether it is stored. NotifyDesktop is called both at idle and when mail is
 * filed; it uses the run number and message ids to tell which mail is new.
 */
#include "maildoc/shell/CNewMailNotificationWnd.h"

#include "config/CMail.h"
#include "config/CMailServer.h"
#include "config/CProfile.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/comm/CPasswordFailureDlg.h"
#include "maildoc/comm/TextFormat.h"
#include "maildoc/folders/CMailFolderTreeCtrl.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/CSuiteApp.h"
#include "suite/VMessageBox.h"

#include <QSoundEffect>
#include <QUrl>
#include <QVariant>
#include <algorithm>

namespace {
constexpr int kOwnServicePassword = 202;
constexpr int kOwnServiceAccount = 301;
constexpr int kOwnServiceMailServer = 324;
constexpr std::uint32_t kIdSaveFailed = 7067;

CBaseMDIFrameWnd* hostMainWindow()
{
    CSuiteApp* app = CSuiteApp::Instance();
    return app ? app->GetMainWnd() : nullptr;
}

bool sameText(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Mail settings without a profile name belong to the default profile.
std::string profileName(const CMail& mail)
{
    return mail.GetProfileName().empty() ? CProfileReg::GetDefaultProfileName().toStdString()
                                         : mail.GetProfileName();
}

// A login that was refused in the end means the last typed password is wrong too: keep none.
bool loginAccepted(std::uint32_t error)
{
    return error != RE_LOGIN && error != RE_LOGIN_CANCELED;
}

void reportSaveFailure(const std::string& account, const std::string& server, const std::string& reason)
{
    VMessageBox(hostMainWindow(), FormatString(kIdSaveFailed, {account, server, reason}),
                CStringTable::Load(53028), MB_OK | MB_ICONWARNING);
}
} // namespace

CNewMailNotificationWnd::CNewMailNotificationWnd()
{
    setObjectName(QStringLiteral("NewMailNotificationWnd"));
    setProperty("controlId", QVariant(int(kControlId)));
    m_quietTimer.setInterval(kQuietPeriodMs);
    m_quietTimer.setSingleShot(true);
    connect(&m_quietTimer, &QTimer::timeout, this, [this] { m_quiet = false; });
    connect(&m_desktop, &CDesktopNotifier::Activated, this, [] { ShowInbox(); });
}

CNewMailNotificationWnd::~CNewMailNotificationWnd()
{
    // The engine holds pointers to this object from Attach on, so they must be withdrawn before it
    // goes away.
    Detach();
}

void CNewMailNotificationWnd::Attach()
{
    if (m_attached)
        return;
    CMailCommunicator* comm = GetMailCommunicator();
    CMailFolderTree* tree = GetMailFolderTree();
    // The attached flag stays false here, so a later Attach can try again.
    if (!comm || !tree)
        return;
    (void)comm->RegisterNotificationWnd(this); // false: registered already
    comm->SetAskPasswordWnd(this);
    tree->RegisterNotificationWnd(this);
    m_attached = true;
    // Mail already in the Inbox is the starting point: this id becomes the baseline when a run
    // with another number is over.
    m_newestSeen = NewestInboxMessage();
    m_notifiedRun = comm->GetLastCommunicationStatusCopy().runNumber;
}

void CNewMailNotificationWnd::Detach()
{
    if (!m_attached)
        return;
    m_attached = false;
    // Save requests not yet carried out are dropped, as they belong to the profile about to close.
    m_saveRequested.clear();
    if (CMailCommunicator* comm = GetMailCommunicator()) {
        (void)comm->UnregisterNotificationWnd(this); // false: not registered, nothing to undo
        comm->SetAskPasswordWnd(nullptr);
    }
    if (CMailFolderTree* tree = GetMailFolderTree())
        tree->UnregisterNotificationWnd(this);
}

std::intptr_t CNewMailNotificationWnd::OnWindowMessage(std::uint32_t, std::uintptr_t, std::intptr_t)
{
    return 0;
}

std::intptr_t CNewMailNotificationWnd::OnEngineMessage(std::uint32_t msg, std::uintptr_t,
                                                       std::intptr_t lParam)
{
    switch (msg) {
    case WM_ME_NEW_MAIL_RECEIVED:
        // Filing may go on after the run reported itself idle: the notice follows it.
        NotifyDesktop();
        SetIndicator(true, false);
        PlayNewMailSound();
        break;
    case WM_ME_NEW_MAIL_ON_SERVER:
        SetIndicator(true, true);
        PlayNewMailSound();
        break;
    case WM_ME_SERVER_NOTICE_CLEARED:
        // Received mail resets m_serverPending, so this switches the button off only while it
        // stands for mail waiting on the server.
        if (m_serverPending)
            SetIndicator(false, false);
        break;
    case WM_ME_UNREAD_COUNT_CHANGED:
        OnUnreadCountChanged(static_cast<std::uint32_t>(lParam));
        break;
    case WM_ME_COMMUNICATION_STATE:
        OnCommunicationState();
        break;
    case WM_ME_ASK_PASSWORD:
        return AskPassword(lParam);
    default:
        break;
    }
    return 0;
}

void CNewMailNotificationWnd::SetIndicator(bool newMail, bool serverPending)
{
    CBaseMDIFrameWnd* main = hostMainWindow();
    const std::uint32_t msg = WM_HX_SHOW_SANDBOX_TOOLBAR();
    // Both buttons are set on each call, with opposite values: for new mail 601 gets 1 and 602
    // gets 0.
    SendWindowMessage(main, msg, kNewMailButton, newMail ? 1 : 0);
    SendWindowMessage(main, msg, kNoNewMailButton, newMail ? 0 : 1);
    m_newMailShown = newMail;
    m_serverPending = serverPending;
}

void CNewMailNotificationWnd::PlayNewMailSound()
{
    if (m_quiet)
        return;
    const CMail* mail = GetMailProfile();
    if (!mail)
        return;
    QUrl source;
    // Settings other than 1 and 2 play nothing, and then no quiet period starts either.
    switch (mail->GetPlaySound()) {
    case 1:
        source = QUrl(QLatin1String(kBuiltInSound));
        break;
    case 2:
        source = QUrl::fromLocalFile(QString::fromStdString(mail->GetPlaySoundFile()));
        break;
    default:
        return;
    }
    if (!m_sound)
        m_sound = new QSoundEffect(this);
    // The effect is kept between sounds, and its source is set again only after the setting or
    // file has changed.
    if (m_sound->source() != source)
        m_sound->setSource(source);
    // Played asynchronously: holding the UI thread for the length of the sound would also hold the
    // engine's notifications. A file that cannot be played stays silent (status Error); the quiet
    // period starts all the same.
    m_sound->play();
    ++m_soundsStarted;
    // Of ten arrivals within the period only the first is heard; the later calls return at the top
    // and do not prolong it.
    m_quiet = true;
    m_quietTimer.start();
}

void CNewMailNotificationWnd::OnUnreadCountChanged(std::uint32_t folder)
{
    CMailFolderTree* tree = GetMailFolderTree();
    if (!tree || folder != tree->GetInboxFolderID())
        return;
    // The button goes dark only when the Inbox has no unread message and no mail waits on the
    // server. If the unread count drops to 0 while server mail is pending, it stays lit. If the
    // count rises to 2 while it is dark, it lights up without a sound.
    if (tree->GetUnreadMessageCount(folder) == 0 && !m_serverPending) {
        if (m_newMailShown)
            SetIndicator(false, false);
    } else if (!m_newMailShown) {
        SetIndicator(true, false);
    }
}

void CNewMailNotificationWnd::OnCommunicationState()
{
    CMailCommunicator* comm = GetMailCommunicator();
    if (!comm)
        return;
    std::uint32_t state = 0, number = 0, count = 0, bytes = 0, size = 0;
    std::string server, second;
    comm->GetCommunicationState(state, number, count, server, second, bytes, size);
    if (state != CS_IDLE)
        return;
    // Comes before the early return below, because a notice is due whether or not a password was
    // typed.
    NotifyDesktop();
    // Several idle states may arrive for one run; the first one stores and clears the requests.
    if (m_saveRequested.empty())
        return;
    if (const TLastCommunicationStatus* status = comm->GetLastCommunicationStatus())
        StoreTypedPasswords(*status);
    // Cleared even when no status was available, so a request does not carry over into the next
    // run.
    m_saveRequested.clear();
}

// Returns 1 when the user supplied new credentials, and 0 when the prompt was cancelled or could
// not be shown. lParam carries a pointer to the server, so the session password is set on the very
// object passed in.
std::intptr_t CNewMailNotificationWnd::AskPassword(std::intptr_t lParam)
{
    auto* server = reinterpret_cast<CMailServer*>(lParam);
    if (!server)
        return 0;
    if (server->GetAuthMethod() == AUTHM_OAUTH2) {
        // The provider refused the account's sign-in: signing in again replaces it in the keyring,
        // and the run logs in once more.
        const CMail* mail = GetMailProfile();
        if (!mail)
            return 0;
        CPasswordFailureDlg dlg(*server, profileName(*mail), hostMainWindow());
        return dlg.DoModal() == IDOK ? 1 : 0;
    }
    CPasswordFailureDlg dlg(QString::fromStdString(server->GetUserName()),
                            QString::fromStdString(server->GetIncomingServer()), hostMainWindow());
    // Cancelling changes neither the session password nor a save request made at an earlier
    // prompt.
    if (dlg.DoModal() != IDOK)
        return 0;
    server->SetSessionPassword(dlg.GetPassword().toStdString());
    // The latest answer counts: if the server refuses the password and the user clears the box at
    // the second prompt, the first request is withdrawn.
    if (dlg.GetSavePassword())
        m_saveRequested.insert(server->GetAccountName());
    else
        m_saveRequested.erase(server->GetAccountName());
    return 1;
}

// Finds where each changed password of the finished run belongs. The profile's own service entry
// is tried first, then the configured servers; the outgoing server has its own status fields and
// is handled last. A failed save is reported, and the remaining passwords are still stored.
void CNewMailNotificationWnd::StoreTypedPasswords(const TLastCommunicationStatus& status)
{
    CMail* mail = GetMailProfile();
    if (!mail)
        return;
    const std::string profile = profileName(*mail);
    CProfile own(profile);
    const std::string ownServer = own.GetSTR(kOwnServiceMailServer);
    const std::string ownAccount = own.GetSTR(kOwnServiceAccount);

    for (const TServerCommunicationStatus& rec : status.servers) {
        // Three conditions must hold together: the password changed during the run, the login was
        // not refused, and the user asked to keep it.
        if (!rec.passwordChanged || !loginAccepted(rec.error) || !m_saveRequested.count(rec.accountName))
            continue;
        std::string error;
        // The own service is matched by server and account without the port. Its password goes
        // into the profile, and the configured servers are then skipped for this record.
        if (!ownServer.empty() && sameText(rec.server, ownServer) && sameText(rec.account, ownAccount)) {
            if (!own.SetSTR(kOwnServicePassword, rec.password, true, &error))
                reportSaveFailure(rec.account, rec.server, error);
            continue;
        }
        // The port is part of the match because one user may have two entries on the same server,
        // for instance on ports 110 and 995. The search ends at the first match, even if saving
        // fails there.
        for (const CMailServer& s : mail->GetServers()) {
            if (sameText(s.GetIncomingServer(), rec.server) && sameText(s.GetUserName(), rec.account) &&
                static_cast<std::uint32_t>(s.GetPortNumber()) == rec.port) {
                if (!s.SetAccountPassword(profile, rec.password, &error))
                    reportSaveFailure(rec.account, rec.server, error);
                break;
            }
        }
    }

    const CMailServer& out = mail->GetOutgoingServer();
    // The outgoing server must still carry the account name the status reports; otherwise the
    // password would be stored for an account it was not typed for.
    if (status.sendPasswordChanged && status.sendError != SE_SESSION &&
        m_saveRequested.count(status.sendAccountName) && out.GetAccountName() == status.sendAccountName) {
        std::string error;
        if (!out.SetAccountPassword(profile, status.sendPassword, &error))
            reportSaveFailure(out.GetUserName(), out.GetIncomingServer(), error);
    }
}

bool CNewMailNotificationWnd::event(QEvent* e)
{
    // Window messages travel as Qt events; what is not one of them goes on to the normal handling.
    if (DispatchWindowMessage(this, e))
        return true;
    return QObject::event(e);
}

// An empty Inbox or a missing tree or manager gives 0, and as a baseline 0 lets any nonzero id
// count as new.
std::uint32_t CNewMailNotificationWnd::NewestInboxMessage()
{
    const CMailFolderTree* tree = GetMailFolderTree();
    const CMessageMgr* mgr = GetMessageMgr();
    const std::vector<MessageID> ids =
        tree && mgr ? mgr->GetMessageIDs(tree->GetInboxFolderID()) : std::vector<MessageID>{};
    return ids.empty() ? 0 : ids.back();
}

void CNewMailNotificationWnd::NotifyDesktop()
{
    // Once a run is over, its count is final; the messages it brought may still be filed after
    // it (each one updates the notice). Runs are told apart by number, not by time.
    CMailCommunicator* comm = GetMailCommunicator();
    const CMail* mail = GetMailProfile();
    const CMailFolderTree* tree = GetMailFolderTree();
    const CMessageMgr* mgr = GetMessageMgr();
    // While a run is going on its total can still change, so nothing is shown yet.
    if (!comm || comm->IsCommunicating() || !mail || !tree || !mgr)
        return;
    const TLastCommunicationStatus* status = comm->GetLastCommunicationStatus();
    if (!status || status->runNumber == 0 || status->receivedTotal == 0)
        return;
    // Suppose the newest id seen is 40 and run 7 brings unread messages 41 to 43. The baseline
    // becomes 40 and the notice lists 43, 42 and 41. When 44 is filed later the run number is
    // still 7, so the baseline stays at 40 and the updated notice lists 44, 43 and 42.
    if (status->runNumber != m_notifiedRun) {
        m_notifiedRun = status->runNumber;
        m_runBaseline = m_newestSeen;
        m_lastListed = 0;
    }
    // Ids only grow: what the Inbox holds past the run's baseline arrived in it, newest last.
    const FolderID inbox = tree->GetInboxFolderID();
    const std::vector<MessageID> ids = mgr->GetMessageIDs(inbox);
    const MessageID newest = ids.empty() ? 0 : ids.back();
    if (newest == m_lastListed)
        return; // nothing new to say
    // Both marks advance before the setting is checked. Mail that came while notices were off is
    // thus already below the baseline when the next run ends.
    m_lastListed = newest;
    // Deleting the newest message lowers the last id in the Inbox; the maximum keeps the baseline
    // from moving back with it.
    m_newestSeen = std::max(m_newestSeen, newest);
    if (!mail->GetDesktopNotification())
        return;
    std::vector<CDesktopNotifier::TItem> items;
    // Walks back from the newest message to the baseline. Messages already read are passed over
    // without using up one of the places.
    for (auto it = ids.rbegin();
         it != ids.rend() && *it > m_runBaseline && items.size() < std::size_t(CDesktopNotifier::kListed);
         ++it) {
        const std::unique_ptr<CMessageInfo> info = mgr->GetMessageInfo(inbox, *it);
        if (!info || !info->GetUnread())
            continue;
        const TAddressView from = info->GetSenderView();
        items.push_back({QString::fromUtf8(from.Display().data(), qsizetype(from.Display().size())),
                         QString::fromUtf8(info->GetSubject().data(), qsizetype(info->GetSubject().size()))});
    }
    // The count is the run's total, not the number of items: with 5 received and two listed, the
    // text ends in "and 3 more".
    m_desktop.Show(int(status->receivedTotal), items);
}

void CNewMailNotificationWnd::ShowInbox()
{
    // The command has to succeed first, since the folder trees are looked up below among the main
    // window's children.
    if (!MailDocComponent::ProcessCommandID(602))
        return;
    const CMailFolderTree* tree = GetMailFolderTree();
    CBaseMDIFrameWnd* main = hostMainWindow();
    if (!tree || !main)
        return;
    // The Inbox is selected in each folder tree found; a tree that has no item for it keeps its
    // selection.
    for (CMailFolderTreeCtrl* folders : main->findChildren<CMailFolderTreeCtrl*>()) {
        if (QTreeWidgetItem* item = folders->FindFolderItem(tree->GetInboxFolderID()))
            folders->setCurrentItem(item);
    }
}
