/*
 * Carries numbered messages with two integer parameters to objects that implement
 * IMessageReceiver. A posted message waits in Qt's event queue as a CWindowMessageEvent, which
 * DispatchWindowMessage unpacks into an OnWindowMessage call; a sent one calls that method
 * directly and returns its result.
 */
#include "suite/WindowMessages.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>

CWindowMessageEvent::CWindowMessageEvent(std::uint32_t msg, std::uintptr_t w, std::intptr_t l)
    : QEvent(EventType()), message(msg), wParam(w), lParam(l)
{
}

QEvent::Type CWindowMessageEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject* target, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!target)
        return;
    // On the heap because postEvent takes ownership and deletes the event once it is delivered.
    QCoreApplication::postEvent(target, new CWindowMessageEvent(msg, wParam, lParam));
}

std::intptr_t SendWindowMessage(QObject* target, std::uint32_t msg, std::uintptr_t wParam,
                                std::intptr_t lParam)
{
    auto* receiver = dynamic_cast<IMessageReceiver*>(target);
    return receiver ? receiver->OnWindowMessage(msg, wParam, lParam) : 0;
}

bool DispatchWindowMessage(QObject* self, QEvent* e)
{
    if (e->type() != CWindowMessageEvent::EventType())
        return false;
    auto* m = static_cast<CWindowMessageEvent*>(e);
    if (auto* receiver = dynamic_cast<IMessageReceiver*>(self))
        receiver->OnWindowMessage(m->message, m->wParam, m->lParam);
    return true;
}

std::uint32_t RegisterWindowMessage(const char* name)
{
    static QMutex mutex;
    static QHash<QByteArray, std::uint32_t> numbers;
    QMutexLocker lock(&mutex);
    const QByteArray key = QByteArray(name ? name : "").toLower();
    auto it = numbers.find(key);
    if (it != numbers.end())
        return *it;
    // Entries are never removed, so the size gives a fresh number: the first name gets 0xC000, the
    // second 0xC001.
    const auto number = static_cast<std::uint32_t>(0xC000 + numbers.size());
    numbers.insert(key, number);
    return number;
}
