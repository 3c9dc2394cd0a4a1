#pragma once
// The host's Internet connection as the component sees it: connected while the system has a
// network and the suite is not in Work Offline mode. Tells the component of every change and
// answers its connect requests. UI thread.

#include <QObject>
#include <cstdint>

class CNetworkMonitor;
struct TMailDocApi;

class CConnectionController : public QObject
{
    Q_OBJECT
public:
    // Both must outlive the controller.
    CConnectionController(const TMailDocApi* api, CNetworkMonitor* monitor, QObject* parent = nullptr);

    bool IsConnected() const { return m_connected; }
    bool IsWorkingOffline() const;

    // Tells the component the state it starts in (after InitializeDocComponent).
    void Start();

    // The user's Work Offline switch. Going offline while connected asks the component first
    // (CanDisconnectFromNetwork); false when it refuses or the setting cannot be written, and the
    // mode is then unchanged.
    bool SetWorkOffline(bool offline);

    // "HXConnectRequest" from a component window that is alive at this moment (the message is
    // sent, not posted). Leaves Work Offline mode (the window asked its user to sign on) and answers
    // "HXConnectStatus" to the window once this call has returned, if the window still exists.
    void HandleConnectRequest(QObject* requester);

signals:
    void stateChanged(bool connected);

private:
    void OnNetworkChanged(bool up);
    void MoveTo(bool connected, bool stopActivity);

    const TMailDocApi* m_api;
    CNetworkMonitor* m_monitor;
    bool m_connected = false;
    bool m_started = false;
    std::uint32_t m_statusMessage;
};
