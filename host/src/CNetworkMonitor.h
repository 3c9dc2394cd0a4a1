#pragma once
// Whether the system has a network: the platform's network information where a backend can tell,
// else any non-loopback interface that is up and has an address. UI thread.

#include <QObject>
#include <QTimer>
#include <optional>

class CNetworkMonitor : public QObject
{
    Q_OBJECT
public:
    explicit CNetworkMonitor(QObject* parent = nullptr);

    bool IsNetworkUp() const { return m_up; }
    // Fixes the answer (tests, or a user who knows better: also $VANTORIC_NETWORK=up/down); nullopt
    // returns to watching the system.
    void SetOverride(std::optional<bool> up);
    // Looks again now (also done on a timer and whenever the platform reports a change).
    void Refresh();

    static bool AnyInterfaceUp();

signals:
    void networkChanged(bool up);

private:
    bool Probe() const;

    QTimer m_poll;
    std::optional<bool> m_override;
    bool m_up = false;
};
