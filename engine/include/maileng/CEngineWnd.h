#pragma once
// A receiver of engine notifications. The component's windows derive from it; the engine never
// touches a window except through OnEngineMessage, on the thread that calls ConsumeMessages.

#include <cstdint>

class CEngineWnd
{
public:
    // Registers the window with the engine's queue: posts to a window that does not exist (yet or
    // any more) are dropped instead of delivered to freed memory.
    CEngineWnd();
    CEngineWnd(const CEngineWnd&) = delete;
    CEngineWnd& operator=(const CEngineWnd&) = delete;
    // Drops every queued notification for this window and every subscription it still has, so a
    // destroyed window can never be delivered to (the "target still exists" check of a relay).
    virtual ~CEngineWnd();

    // UI thread. The result is returned to the engine where a notification asks for an answer
    // (WM_ME_ASK_PASSWORD); elsewhere it is ignored.
    virtual std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) = 0;

    // Any thread. Only the consumer window handed to CMailEngine::SetWmConsumer needs it: it must
    // arrange for ConsumeMessages to run soon on the UI thread (a posted event).
    virtual void PostEngineWakeup(std::uint32_t /*msg*/) {}
};
