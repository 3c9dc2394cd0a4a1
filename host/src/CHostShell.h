#pragma once
// The host as a whole: loads the component, signs the user on, builds the main window around the
// component and drives it through its entry points from start-up to shut-down. UI thread.

#include "host/src/CComponentLibrary.h"
#include "host/src/HostOptions.h"
#include "suite/CSuiteApp.h"

#include <QObject>
#include <memory>

class CConnectionController;
class CHostMainWnd;
class CInstanceChannel;
class CNetworkMonitor;
class CSignOn;

class CHostShell : public QObject
{
    Q_OBJECT
public:
    explicit CHostShell(THostOptions options, QObject* parent = nullptr);
    ~CHostShell() override;

    // Loads the component and starts it. False with the reason in ErrorString() (the component
    // is then not running).
    bool Start();
    // Starts around entry points given by the caller instead of a loaded library (tests).
    bool StartWith(const TMailDocApi& api);
    // Removes the templates, shuts the component down, destroys the window and unloads the code.
    void Shutdown();

    // The host's own string table (menu titles, message-box caption); done by the constructor.
    static void AddHostStrings();

    // Commands from a later instance of the host.
    void HandleInstanceCommand(const QString& command);

    QString ErrorString() const { return m_error; }
    bool QuitRequested() const { return m_quitRequested; }
    int ExitCode() const { return m_exitCode; }

    CSuiteApp& App() { return m_app; }
    CHostMainWnd* MainWnd() const { return m_main.get(); }
    CNetworkMonitor* Network() const { return m_network.get(); }
    CConnectionController* Connection() const { return m_connection.get(); }
    const TMailDocApi& Api() const { return m_api; }

private:
    bool Run();
    void TakeScreenshot();

    THostOptions m_options;
    CSuiteApp m_app;
    CComponentLibrary m_library;
    TMailDocApi m_api;
    std::unique_ptr<CNetworkMonitor> m_network;
    std::unique_ptr<CConnectionController> m_connection;
    std::unique_ptr<CSignOn> m_signOn;
    std::unique_ptr<CHostMainWnd> m_main;
    QString m_error;
    bool m_running = false;
    bool m_ready = false; // start-up is over: commands from other instances run at once
    QStringList m_pendingCommands;
    bool m_quitRequested = false;
    int m_exitCode = 0;
};
