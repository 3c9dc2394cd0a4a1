#pragma once
// What the exports do. The exports themselves only convert arguments; everything else is here so
// tests can drive it in-process too.

#include <QString>
#include <QStringList>
#include <cstdint>

class CCmdUI;
class QObject;
class QMenuBar;
class QPixmap;
class QWidget;
struct TMainToolBarButton;

namespace MailDocComponent {
// Lifecycle.
int InitializeDocComponent();
void LoadDocTemplate();
int ShutdownDocComponent();
bool IsInitialized();
// The component's string-table files (Qt resource paths), in the order they are added.
QStringList StringTables();

// Whether start-up offers to become the default mail client, from the host's command line.
bool ShouldOfferDefaultMailClient(const QString& commandLine);

// The busy-communicating check shared by the exit, profile and disconnect questions.
bool BusyCommunicatingCheck();
// Cancels a running communication and waits for it to stop (100 ms polls, wait cursor, no pumping).
void CancelAndWaitForCommunication();

int CanExitApplication();
int CanChangeProfile();
int CanDisconnectFromNetwork();
int StopCurrentNetActivity();
void ConnectionEstablished();
void ConnectionVerified();
void ConnectionTerminated();
int LoadNewProfile(const char* profileName);
int NotifyCfgChange();
int OpenMailDocument(const char* to, const char* subject, const char* body);

// Host commands, toolbar and menus.
int ProcessCommandID(unsigned int id);
int UpdateCommandUIComponent(CCmdUI* ui, unsigned int id);
int GetMainToolBarInfo(QPixmap** large1, QPixmap** large2, QPixmap** large3, QPixmap** small1,
                       QPixmap** small2, QPixmap** small3, TMainToolBarButton* buttons, int capacity,
                       int* count, int* largeWidth, int* largeHeight, int* smallWidth, int* smallHeight);
int ModifyStaticMenu(QMenuBar* mainMenu);
int RegisterDocComponent();
int UnRegisterDocComponent();

// Command line and DDE.
int ProcessCommandLineArgument(const char* argument);
int HandleDDECommand(const char* command);

// Default mail client.
int SetDefaultMail(const char* programPath);
int DefaultMailClientCheck();

// The hidden windows, for the window kinds that subscribe them and for tests.
QObject* ConsumerWindow();
QObject* NewMailNotificationWindow();
} // namespace MailDocComponent
