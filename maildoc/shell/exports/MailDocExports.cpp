// The 22 entry points the host resolves by name. They only convert the opaque handles; the work is
// in MailDocComponent.

#include "maildoc/shell/exports/MailDocExports.h"

#include "maildoc/shell/MailDocComponent.h"
#include "suite/CCmdUI.h"

#include <QMenuBar>
#include <QPixmap>

extern "C" {

// The namespace must be spelled out here and in the functions below: an unqualified call would
// find the export itself and recurse without end.
MBBOOL InitializeDocComponent(void)
{
    return MailDocComponent::InitializeDocComponent();
}
void LoadDocTemplate(void)
{
    MailDocComponent::LoadDocTemplate();
}
// Answers 1 even if initialization never ran, since the hidden windows are tested before use.
MBBOOL ShutdownDocComponent(void)
{
    return MailDocComponent::ShutdownDocComponent();
}

MBBOOL GetMainToolBarInfo(MBBITMAP* large1, MBBITMAP* large2, MBBITMAP* large3, MBBITMAP* small1,
                          MBBITMAP* small2, MBBITMAP* small3, TMainToolBarButton* buttons, int capacity,
                          int* count, int* largeWidth, int* largeHeight, int* smallWidth, int* smallHeight)
{
    // A void** does not convert to QPixmap** with static_cast, hence the reinterpret_cast. The
    // pointers are written through directly, so the host receives QPixmap objects to delete.
    return MailDocComponent::GetMainToolBarInfo(
        reinterpret_cast<QPixmap**>(large1), reinterpret_cast<QPixmap**>(large2),
        reinterpret_cast<QPixmap**>(large3), reinterpret_cast<QPixmap**>(small1),
        reinterpret_cast<QPixmap**>(small2), reinterpret_cast<QPixmap**>(small3), buttons, capacity, count,
        largeWidth, largeHeight, smallWidth, smallHeight);
}

MBBOOL ModifyStaticMenu(MBMENU mainMenu)
{
    // Nothing checks the type at run time: the handle must have been made from a QMenuBar* and not
    // from a pointer to one of its base classes.
    return MailDocComponent::ModifyStaticMenu(static_cast<QMenuBar*>(mainMenu));
}
MBBOOL RegisterDocComponent(void)
{
    return MailDocComponent::RegisterDocComponent();
}
MBBOOL UnRegisterDocComponent(void)
{
    return MailDocComponent::UnRegisterDocComponent();
}
MBBOOL ProcessCommandID(unsigned int id)
{
    return MailDocComponent::ProcessCommandID(id);
}
MBBOOL UpdateCommandUIComponent(MBCMDUI ui, unsigned int id)
{
    // A null ui is accepted; the answer then only tells whether the id lies in 600 to 605.
    return MailDocComponent::UpdateCommandUIComponent(static_cast<CCmdUI*>(ui), id);
}
// The result is 1 only for a mailto link. "/checkmail" alone may start receiving and still answers
// 0.
MBBOOL ProcessCommandLineArgument(const char* argument)
{
    return MailDocComponent::ProcessCommandLineArgument(argument);
}
MBBOOL HandleDDECommand(const char* command)
{
    return MailDocComponent::HandleDDECommand(command);
}
MBBOOL OpenMailDocument(const char* to, const char* subject, const char* body)
{
    return MailDocComponent::OpenMailDocument(to, subject, body);
}
MBBOOL SetDefaultMail(const char* programPath)
{
    return MailDocComponent::SetDefaultMail(programPath);
}
// 0 means stay. That is also the answer when the user chooses to send waiting mail first, so the
// host has to ask again later.
MBBOOL CanExitApplication(void)
{
    return MailDocComponent::CanExitApplication();
}
MBBOOL CanChangeProfile(void)
{
    return MailDocComponent::CanChangeProfile();
}
// Returns the engine's open result, to be compared with OPR_OPEN and not read as true or false.
int LoadNewProfile(const char* profileName)
{
    return MailDocComponent::LoadNewProfile(profileName);
}
MBBOOL CanDisconnectFromNetwork(void)
{
    return MailDocComponent::CanDisconnectFromNetwork();
}
// Communication stays disabled afterwards until ConnectionVerified or ConnectionTerminated enables
// it again.
MBBOOL StopCurrentNetActivity(void)
{
    return MailDocComponent::StopCurrentNetActivity();
}
void ConnectionEstablished(void)
{
    MailDocComponent::ConnectionEstablished();
}
void ConnectionVerified(void)
{
    MailDocComponent::ConnectionVerified();
}
void ConnectionTerminated(void)
{
    MailDocComponent::ConnectionTerminated();
}
// Answers 3 when the selected client changed while IsSandboxRunning holds, otherwise 0.
int NotifyCfgChange(void)
{
    return MailDocComponent::NotifyCfgChange();
}

} // extern "C"
