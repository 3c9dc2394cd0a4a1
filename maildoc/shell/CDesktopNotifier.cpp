/*
 * Sends new-mail notices over the session bus with at most one Notify call under way. Show stores
 * the latest count and items, then sends them or marks them queued; the reply handler in Send
 * records the notice's id and sends again if something was queued. That id lets the next notice
 * replace the current one, and the two signal slots compare against it.
 */
#include "maildoc/shell/CDesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

namespace {
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kDefaultAction = "default";
} // namespace

CDesktopNotifier::CDesktopNotifier(QObject* parent) : QObject(parent) {}

QString CDesktopNotifier::Summary(int count)
{
    return count == 1 ? tr("1 new message") : tr("%1 new messages").arg(count);
}

QString CDesktopNotifier::Body(int count, const std::vector<TItem>& items)
{
    QStringList lines;
    for (const TItem& item : items) {
        if (lines.size() == kListed)
            break;
        const QString subject = item.subject.isEmpty() ? tr("(no subject)") : item.subject;
        // Escaping comes after the joining, so sender and subject are both covered.
        lines << (item.sender.isEmpty() ? subject : item.sender + QStringLiteral(": ") + subject)
                     .toHtmlEscaped();
    }
    // With a count of 5 and three items, the last line reads "and 2 more". Without items the body
    // stays empty.
    const int more = count - int(lines.size());
    if (!lines.isEmpty() && more > 0)
        lines << (more == 1 ? tr("and 1 more") : tr("and %1 more").arg(more));
    return lines.join('\n');
}

bool CDesktopNotifier::Show(int count, const std::vector<TItem>& items)
{
    if (count <= 0)
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(QLatin1String(kService)))
        return false;
    // If either connection fails the flag stays false, and the next Show tries again.
    if (!m_listening) {
        m_listening =
            bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                        QStringLiteral("ActionInvoked"), this, SLOT(OnActionInvoked(uint, QString))) &&
            bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                        QStringLiteral("NotificationClosed"), this, SLOT(OnClosed(uint, uint)));
    }

    // Several calls during one pending reply collapse into the latest, as each overwrites these
    // values.
    m_count = count;
    m_items = items;
    if (m_inFlight)
        m_queued = true;
    else
        Send();
    return true;
}

void CDesktopNotifier::Send()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.vantoric.Vantoric"));
    hints.insert(QStringLiteral("category"), QStringLiteral("email.arrived"));
    // An id of 0 asks for a new notice, another id replaces that one; -1 leaves the expiry to the
    // service.
    call << QStringLiteral("Vantoric") << uint(m_id) << QStringLiteral("mail-unread") << Summary(m_count)
         << Body(m_count, m_items) << QStringList{QLatin1String(kDefaultAction), tr("Show")} << hints
         << int(-1);
    m_inFlight = true;
    // Asynchronous: a slow or stuck notification service must never hold the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isValid())
            m_id = reply.value();
        w->deleteLater();
        // The id is stored before a queued notice goes out, so that one replaces the notice just
        // answered.
        m_inFlight = false;
        if (m_queued) {
            m_queued = false;
            Send();
        }
    });
}

void CDesktopNotifier::OnActionInvoked(uint id, const QString& action)
{
    // The service's signals also concern other programs' notices, hence the id check; 0 means none
    // is shown.
    if (id == m_id && m_id != 0 && action == QLatin1String(kDefaultAction))
        emit Activated();
}

void CDesktopNotifier::OnClosed(uint id, uint)
{
    // A closed notice cannot be replaced; the next one is new.
    if (id == m_id)
        m_id = 0;
}
