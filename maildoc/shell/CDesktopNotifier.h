#pragma once
// The desktop's notification when a check brings new mail (org.freedesktop.Notifications on the
// session bus): how many arrived, with the first few senders and subjects. Each notice replaces
// the previous one instead of stacking, and its default action asks for the mailbox on the
// Inbox (Activated). Nothing is sent while no notification service runs. Thread: UI thread only.

#include <QObject>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class CDesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    // Senders and subjects listed in one notice; the rest are counted.
    static constexpr int kListed = 3;

    struct TItem
    {
        QString sender;
        QString subject;
    };

    explicit CDesktopNotifier(QObject* parent = nullptr);

    // Sends (or replaces) the notice for count new messages, items being the newest of them.
    // False when no notification service runs; the call itself does not wait for the service.
    bool Show(int count, const std::vector<TItem>& items);

    // The texts of the notice, markup escaped as the body may be read as markup.
    static QString Summary(int count);
    static QString Body(int count, const std::vector<TItem>& items);

signals:
    // The user chose the notice's default action.
    void Activated();

private slots:
    // D-Bus signals reach only slots named by signature.
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    void Send();

    std::uint32_t m_id = 0; // the notice shown now, replaced by the next one
    bool m_listening = false;
    // One call at a time, so a notice sent before the last one's id came back cannot stack.
    bool m_inFlight = false;
    bool m_queued = false;
    int m_count = 0;
    std::vector<TItem> m_items;
};
