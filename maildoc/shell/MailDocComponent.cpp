#include "maildoc/shell/MailDocComponent.h"

#include "config/CMail.h"
#include "maildoc/base/CMailDocTemplate.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/comm/AccountSetup.h"
#include "maildoc/display/DeleteFileAtNextBoot.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/mailbox/MailboxWindow.h"
#include "maildoc/read/ReadWindowFactories.h"
#include "maildoc/shell/CNewMailNotificationWnd.h"
#include "maildoc/shell/CWmConsumerWnd.h"
#include "maildoc/write/WriteWindowFactories.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CCmdUI.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/CSuiteApp.h"
#include "suite/CURL.h"
#include "suite/SuiteState.h"
#include "suite/VMessageBox.h"
#include "suite/WaitCursor.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <chrono>
#include <memory>
#include <thread>

// Resources of a static library are registered by hand; this must sit outside any namespace.
static void initComponentResources()
{
    Q_INIT_RESOURCE(maildoc);
}

namespace {
std::unique_ptr<CWmConsumerWnd> g_consumer;
std::unique_ptr<CNewMailNotificationWnd> g_newMail;
bool g_initialized = false;

QWidget* hostMainWindow()
{
    CSuiteApp* app = CSuiteApp::Instance();
    return app ? app->GetMainWnd() : nullptr;
}

// Asks every template in the fixed order; stops at the first refusal.
template <typename F> bool allTemplates(F ask)
{
    for (std::uint32_t id : kTemplateVisitOrder)
        if (CBaseMultiDocTemplate* t = CBaseMultiDocTemplate::GetDocTemplate(id))
            if (!ask(*t))
                return false;
    return true;
}

template <typename F> void eachTemplate(F tell)
{
    for (std::uint32_t id : kTemplateVisitOrder)
        if (CBaseMultiDocTemplate* t = CBaseMultiDocTemplate::GetDocTemplate(id))
            tell(*t);
}

// The exit and profile-change questions are the same.
int canLeave(bool (CBaseMultiDocTemplate::*ask)())
{
    if (!MailDocComponent::BusyCommunicatingCheck())
        return 0;
    CMailFolderTree* folders = GetMailFolderTree();
    CMessageMgr* messages = GetMessageMgr();
    CMailCommunicator* comm = GetMailCommunicator();
    if (folders && messages && comm && !messages->FolderIsEmpty(folders->GetOutboxFolderID()) &&
        comm->CanSendNow()) {
        const int answer = MailMessageBox(nullptr, 7668, MB_YESNOCANCEL | MB_ICONQUESTION) & 0xFF;
        if (answer == IDYES) {
            // Refused so that the sending can run. CanSendNow held a moment ago on this thread, and
            // leaving is refused whatever SendNow says.
            (void)comm->SendNow();
            return 0;
        }
        if (answer != IDNO)
            return 0;
        // No: leave the mail where it is, and go on to the windows' own questions. They must be
        // asked now, while the change can still be refused; afterwards nothing may be asked.
    }
    // Nothing is carried out until every window agreed: one Cancel leaves them all as they were.
    const bool agreed = allTemplates([ask](CBaseMultiDocTemplate& t) { return (t.*ask)(); });
    eachTemplate([agreed](CBaseMultiDocTemplate& t) { agreed ? t.LeaveAgreed() : t.LeaveRefused(); });
    return agreed ? 1 : 0;
}

int askProfileOpen(QWidget* parent)
{
    const int result = GetMailEngine().ProfileIsOpen();
    if (result != OPR_OPEN)
        OpenResultMessage(result, parent);
    return result;
}
} // namespace

namespace MailDocComponent {

QStringList StringTables()
{
    // Each subsystem keeps its texts in its own file under res/strings/.
    QStringList files = QDir(QStringLiteral(":/maildoc/strings"))
                            .entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    for (QString& f : files)
        f.prepend(QStringLiteral(":/maildoc/strings/"));
    return files;
}

int InitializeDocComponent()
{
    initComponentResources();
    const QStringList tables = StringTables();
    for (const QString& table : tables)
        CStringTable::AddTable(table);
    // One text per id: a second one would win or lose only by the order of the file names.
    for (std::uint32_t id : CStringTable::DefinedTwice(tables))
        qWarning("string %u is defined more than once in the component's string tables", id);

    g_consumer = std::make_unique<CWmConsumerWnd>();
    GetMailEngine().SetWmConsumer(g_consumer.get(), WM_MBX_CONSUME_ENGINE_MESSAGES);
    GetMailEngine().SetProducerBurstRate(100);
    g_newMail = std::make_unique<CNewMailNotificationWnd>();
    g_initialized = true;

    const EOpenProfileResult result =
        GetMailEngine().OpenProfile(CProfileReg::GetDefaultProfileName().toStdString());
    if (result != OPR_OPEN)
        return 1; // reported when the user asks for a mail window
    g_newMail->Attach();

    // Files shown or opened last time that could not be deleted then.
    ProcessPendingDeletions();

    CSuiteApp* app = CSuiteApp::Instance();
    const bool offer = ShouldOfferDefaultMailClient(app ? app->GetCommandLine() : QString());
    CMail* mail = GetMailProfile();
    if (mail && mail->GetCheckDefaultMailClient() && offer)
        DefaultMailClientCheck();
    AccountSetup::OfferAccountSetupOnce(hostMainWindow());
    return 1;
}

bool ShouldOfferDefaultMailClient(const QString& commandLine)
{
    if (commandLine.isEmpty())
        return true;
    const QString lower = commandLine.toLower();
    if (CURL::IsMailTo(lower))
        return true;
    // There is deliberately no entry for 601.
    static const char* const options[] = {"/o:mailbox", "/o:mailread", "/o:mailwrite", "/o:600",
                                          "/o:602",     "/o:603",      "/o:604",       "/o:605"};
    for (const char* o : options)
        if (lower.contains(QLatin1String(o)))
            return true;
    return lower.compare(QLatin1String("/F"), Qt::CaseInsensitive) == 0;
}

void LoadDocTemplate()
{
    CSuiteApp* app = CSuiteApp::Instance();
    if (!app)
        return;
    // Before the templates are made: the mailbox, read and write windows add how they are made. A
    // template without factories opens nothing (OpenDocumentFile answers null).
    RegisterMailboxWindow();
    RegisterReadWindowFactories();
    RegisterWriteWindowFactories();
    struct Row
    {
        std::uint32_t id;
        std::uint32_t menu;
        const char* name;
        bool multiple;
    };
    static const Row rows[] = {
        {600, 6023, "MAILBOX", false}, {603, 6030, "MAILREAD", true}, {604, 6021, "MAILWRITE", true}};
    for (const Row& r : rows)
        app->AddDocTemplate(new CMailDocTemplate(
            r.id, MailDocFactories::DocFactory(r.id), MailDocFactories::FrameFactory(r.id), r.menu,
            QString::fromLatin1(r.name), r.multiple, GetComponentLibraryPath()));
}

int ShutdownDocComponent()
{
    // Viewers closed since may have let go of their copies; what is still held waits for the next start.
    if (g_initialized)
        ProcessPendingDeletions();
    if (g_newMail)
        g_newMail->Detach();
    GetMailEngine().CloseProfile();
    GetMailEngine().SetWmConsumer(nullptr, 0);
    g_consumer.reset();
    g_newMail.reset();
    g_initialized = false;
    return 1;
}

bool IsInitialized()
{
    return g_initialized;
}

QObject* ConsumerWindow()
{
    return g_consumer.get();
}
QObject* NewMailNotificationWindow()
{
    return g_newMail.get();
}

void CancelAndWaitForCommunication()
{
    CMailCommunicator* comm = GetMailCommunicator();
    if (!comm)
        return;
    comm->CancelCommunication();
    const CWaitCursor wait;
    // A plain sleep: the engine stops on its own threads, and nothing may run here meanwhile.
    while (comm->IsCommunicating())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool BusyCommunicatingCheck()
{
    CMailCommunicator* comm = GetMailCommunicator();
    if (!comm || !comm->IsCommunicating())
        return true;
    if ((MailMessageBox(nullptr, 7749, MB_YESNO | MB_ICONQUESTION) & 0xFF) != IDYES)
        return false;
    CancelAndWaitForCommunication();
    return true;
}

int CanExitApplication()
{
    return canLeave(&CBaseMultiDocTemplate::CanExitApplication);
}
int CanChangeProfile()
{
    return canLeave(&CBaseMultiDocTemplate::CanChangeProfile);
}

int CanDisconnectFromNetwork()
{
    if (!BusyCommunicatingCheck())
        return 0;
    return allTemplates([](CBaseMultiDocTemplate& t) { return t.CanDisconnectFromNetwork(); }) ? 1 : 0;
}

int StopCurrentNetActivity()
{
    CMailCommunicator* comm = GetMailCommunicator();
    if (comm && comm->IsCommunicating())
        CancelAndWaitForCommunication();
    // Fails only while a run is active: the run was waited for above, and runs start only on this thread.
    if (comm)
        (void)comm->DisableCommunication();
    return allTemplates([](CBaseMultiDocTemplate& t) { return t.StopCurrentNetActivity(); }) ? 1 : 0;
}

void ConnectionEstablished()
{
    if (CMailCommunicator* comm = GetMailCommunicator())
        comm->SetConnectedState(true);
    eachTemplate([](CBaseMultiDocTemplate& t) { t.ConnectionEstablished(); });
}

void ConnectionTerminated()
{
    if (CMailCommunicator* comm = GetMailCommunicator()) {
        comm->SetConnectedState(false);
        comm->EnableCommunication(); // undoes a StopCurrentNetActivity
    }
    eachTemplate([](CBaseMultiDocTemplate& t) { t.ConnectionTerminated(); });
}

void ConnectionVerified()
{
    if (CMailCommunicator* comm = GetMailCommunicator())
        comm->EnableCommunication();
    eachTemplate([](CBaseMultiDocTemplate& t) { t.ConnectionVerified(); });
}

int LoadNewProfile(const char* profileName)
{
    eachTemplate([profileName](CBaseMultiDocTemplate& t) { t.LoadNewProfile(profileName); });
    if (g_newMail)
        g_newMail->Detach();
    GetMailEngine().CloseProfile();
    const int result = GetMailEngine().OpenProfile(profileName ? profileName : "");
    if (result == OPR_OPEN && g_newMail)
        g_newMail->Attach();
    // A profile made since the program started has its first start now.
    if (result == OPR_OPEN)
        AccountSetup::OfferAccountSetupOnce(hostMainWindow());
    return result;
}

int NotifyCfgChange()
{
    const CMail* before = GetMailProfile();
    const int clientBefore = before ? before->GetClient() : 0;
    ReloadMailSettings();
    const CMail* after = GetMailProfile();
    const int clientAfter = after ? after->GetClient() : 0;
    return clientAfter != clientBefore && IsSandboxRunning() ? 3 : 0;
}

int OpenMailDocument(const char* to, const char* subject, const char* body)
{
    GetMessageFrameMgr().NewMessage(QString::fromUtf8(to ? to : ""), QString(),
                                    QString::fromUtf8(subject ? subject : ""),
                                    QString::fromUtf8(body ? body : ""));
    return 1;
}

int ProcessCommandID(unsigned int id)
{
    QWidget* main = hostMainWindow();
    if (id == 601 || id == 602) {
        if (askProfileOpen(main) != OPR_OPEN)
            return 0;
        CBaseMultiDocTemplate* t = CBaseMultiDocTemplate::GetDocTemplate(600);
        if (!t)
            return 0;
        if (main) {
            main->raise();
            main->activateWindow();
        }
        if (!t->AllowsMultipleDocuments() && !t->GetDocuments().empty()) {
            CBaseMDIChildWnd* frame = t->GetDocuments().front()->GetFirstFrame();
            if (!frame)
                return 1;
            frame->ActivateFrame();
            if (frame->IsIconic())
                frame->RestoreFrame();
            return 1;
        }
        return t->OpenDocumentFile(nullptr, true) ? 1 : 0;
    }
    if (id == 605) {
        if (askProfileOpen(main) != OPR_OPEN)
            return 0;
        return GetMessageFrameMgr().NewMessage({}, {}, {}, {}) ? 1 : 0;
    }
    return 0;
}

int UpdateCommandUIComponent(CCmdUI* ui, unsigned int id)
{
    if (id < 600 || id > 605)
        return 0;
    const CMail* mail = GetMailProfile();
    // With no profile open the commands stay available: choosing one explains why nothing opens.
    const bool enable = !mail || (!mail->GetRestrictEmail() && mail->GetClient() == 0);
    if (ui)
        ui->Enable(enable);
    return 1;
}

} // namespace MailDocComponent
