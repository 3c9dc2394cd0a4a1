#pragma once
// Window messages on Qt: a posted message is a QEvent carrying (message number, wParam, lParam),
// delivered on the receiver's thread; a sent message is a direct call. Receivers implement
// IMessageReceiver and forward their event() to DispatchWindowMessage.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>

class CWindowMessageEvent : public QEvent
{
public:
    CWindowMessageEvent(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
    static QEvent::Type EventType();

    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

class IMessageReceiver
{
public:
    virtual ~IMessageReceiver() = default;
    // Runs on the receiver's (UI) thread.
    virtual std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// Any thread. Queued for the target's thread; dropped if the target is gone by then (Qt removes
// posted events of a destroyed object).
void PostWindowMessage(QObject* target, std::uint32_t msg, std::uintptr_t wParam = 0,
                       std::intptr_t lParam = 0);
// Same thread as the target. A null target, or one that is no IMessageReceiver, answers 0.
std::intptr_t SendWindowMessage(QObject* target, std::uint32_t msg, std::uintptr_t wParam = 0,
                                std::intptr_t lParam = 0);
// For a receiver's event(): dispatches a CWindowMessageEvent and returns true; false for other events.
bool DispatchWindowMessage(QObject* self, QEvent* e);

// A process-wide number for a message name, 0xC000..0xFFFF; the same name always gives the same
// number, so the host and the component agree without sharing a header.
std::uint32_t RegisterWindowMessage(const char* name);

inline constexpr std::uint32_t WM_USER = 0x0400;
// A command chosen in a menu that a control shows for its owner: wParam is the command id.
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
