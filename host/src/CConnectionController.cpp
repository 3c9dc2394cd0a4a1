/*
 * Combines the monitor's network state with the suite's offline mode into one connected flag and
 * passes its changes to the component. Start must run once the component is ready; from then on
 * MoveTo makes the transitions, whether the user or the network caused them. Component entry
 * points may be null and are tested before each call.
 */
#include "host/src/CConnectionController.h"

#include "host/src/CNetworkMonitor.h"
#include "host/src/MailDocApi.h"
#include "suite/SuiteState.h"
#include "suite/WindowMessages.h"

#include <QPointer>

CConnectionController::CConnectionController(const TMailDocApi* api, CNetworkMonitor* monitor,
                                             QObject* parent)
    : QObject(parent), m_api(api), m_monitor(monitor),
      m_statusMessage(RegisterWindowMessage("HXConnectStatus"))
{
    connect(m_monitor, &CNetworkMonitor::networkChanged, this, &CConnectionController::OnNetworkChanged);
}

bool CConnectionController::IsWorkingOffline() const
{
    return GetOfflineMode();
}

void CConnectionController::Start()
{
    // Until this is set MoveTo does nothing, so earlier network changes are not reported; the
    // state is read afresh on the next line.
    m_started = true;
    m_connected = m_monitor->IsNetworkUp() && !IsWorkingOffline();
    if (m_connected) {
        if (m_api->ConnectionEstablished)
            m_api->ConnectionEstablished();
        if (m_api->ConnectionVerified)
            m_api->ConnectionVerified();
    } else if (m_api->ConnectionTerminated) {
        m_api->ConnectionTerminated();
    }
    emit stateChanged(m_connected);
}

bool CConnectionController::SetWorkOffline(bool offline)
{
    if (offline == IsWorkingOffline())
        return true;
    // Asked before the mode is written, so a refusal leaves nothing to undo.
    if (offline && m_connected && m_api->CanDisconnectFromNetwork && !m_api->CanDisconnectFromNetwork())
        return false;
    if (!SetOfflineMode(offline))
        return false;
    // The user agreed to go offline: whatever ran has been dealt with by CanDisconnectFromNetwork.
    MoveTo(!offline && m_monitor->IsNetworkUp(), false);
    return true;
}

void CConnectionController::OnNetworkChanged(bool up)
{
    // Changes skipped here are not lost: SetWorkOffline(false) asks the monitor for the current
    // state.
    if (IsWorkingOffline())
        return;
    // A lost network gives no choice: whatever is running must stop.
    MoveTo(up, true);
}

void CConnectionController::MoveTo(bool connected, bool stopActivity)
{
    if (!m_started || connected == m_connected)
        return;
    // Updated before the calls below, so code they reach already sees the new state in
    // IsConnected.
    m_connected = connected;
    if (connected) {
        if (m_api->ConnectionEstablished)
            m_api->ConnectionEstablished();
        if (m_api->ConnectionVerified)
            m_api->ConnectionVerified();
    } else {
        if (stopActivity && m_api->StopCurrentNetActivity)
            m_api->StopCurrentNetActivity();
        if (m_api->ConnectionTerminated)
            m_api->ConnectionTerminated();
    }
    emit stateChanged(connected);
}

void CConnectionController::HandleConnectRequest(QObject* requester)
{
    if (IsWorkingOffline())
        SetWorkOffline(false);
    else
        m_monitor->Refresh();
    // The requester may close before the answer: the guard turns a dangling window into no answer.
    QPointer<QObject> target(requester);
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            // m_connected is read when the queued call runs, so the answer carries the state of
            // that moment.
            if (target)
                SendWindowMessage(target, m_statusMessage, m_connected ? 1 : 0, 0);
        },
        Qt::QueuedConnection);
}
