/*
 * Keeps one up/down answer in m_up and announces a change only when a new probe disagrees with it.
 * The constructor takes the first reading; after that the platform's signal, the timer and
 * SetOverride all lead to Refresh. A probe asks the override first, then the platform's backend,
 * and scans the interfaces only when neither gives an answer.
 */
#include "host/src/CNetworkMonitor.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace {
// Interfaces come and go without a signal on systems with no backend; a few seconds of delay is
// what a user notices least.
constexpr int kPollMs = 5000;

QNetworkInformation* networkInformation()
{
    // Static, so the backend is loaded once, on the first call, and a failed load is not tried
    // again.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return loaded ? QNetworkInformation::instance() : nullptr;
}
} // namespace

CNetworkMonitor::CNetworkMonitor(QObject* parent) : QObject(parent)
{
    if (QNetworkInformation* info = networkInformation())
        connect(info, &QNetworkInformation::reachabilityChanged, this, &CNetworkMonitor::Refresh);
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &CNetworkMonitor::Refresh);
    m_poll.start();
    // VANTORIC_NETWORK=up|down settles it for a system whose own answer is wrong (and for tests).
    const QString fixed = qEnvironmentVariable("VANTORIC_NETWORK").toLower();
    // This must come before the first Probe, so that the initial answer already honours it. Other
    // values leave the override unset.
    if (fixed == QLatin1String("up") || fixed == QLatin1String("down"))
        m_override = fixed == QLatin1String("up");
    // Assigned without a signal, since nobody can be connected yet: users read IsNetworkUp once
    // and follow networkChanged from there.
    m_up = Probe();
}

void CNetworkMonitor::SetOverride(std::optional<bool> up)
{
    // Clearing the override probes the system at once, so networkChanged may fire before this
    // returns.
    m_override = up;
    Refresh();
}

void CNetworkMonitor::Refresh()
{
    const bool up = Probe();
    if (up == m_up)
        return;
    m_up = up;
    emit networkChanged(up);
}

bool CNetworkMonitor::Probe() const
{
    if (m_override)
        return *m_override;
    if (QNetworkInformation* info = networkInformation()) {
        const auto r = info->reachability();
        // Only Disconnected counts as down, so reachability limited to the local network still
        // reads as up.
        if (r != QNetworkInformation::Reachability::Unknown)
            return r != QNetworkInformation::Reachability::Disconnected;
    }
    return AnyInterfaceUp();
}

bool CNetworkMonitor::AnyInterfaceUp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto f = i.flags();
        if (!f.testFlag(QNetworkInterface::IsUp) || !f.testFlag(QNetworkInterface::IsRunning) ||
            f.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        if (!i.addressEntries().isEmpty())
            return true;
    }
    return false;
}
