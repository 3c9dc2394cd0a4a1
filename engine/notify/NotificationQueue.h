#pragma once
// The engine side of notification delivery. Producers on any thread queue notifications; the UI
// thread hands them over in ConsumeMessages, in production order. Internal to the engine.

#include "maileng/CEngineWnd.h"

#include <cstdint>
#include <functional>
#include <memory>

class CNotificationQueue
{
public:
    // What travels with one notification's lParam.
    struct Payload
    {
        std::intptr_t lParam = 0;
        // Kept alive until delivery ends (records the engine keeps owning, e.g. a TFolderInfo copy).
        std::shared_ptr<const void> keepAlive;
        // Set for records the receiver takes over (TChangeRecord*, CAttachmentInfo*): called to free
        // the record when it is never delivered (window gone, unsubscribed, queue cleared).
        std::function<void(std::intptr_t)> freeUndelivered;
    };

    static CNotificationQueue& Instance();

    // Any thread. consumer may be null: from then on nothing is posted to the component; queued
    // notifications are freed.
    void SetConsumer(CEngineWnd* consumer, std::uint32_t msg);
    // How many notifications one ConsumeMessages call hands over before it asks for another turn.
    void SetBurstRate(int rate);

    // Any thread. A null target is ignored (and the payload freed).
    void Post(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam, Payload payload);
    void Post(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    // Convenience for change records: a heap TChangeRecord the receiver deletes.
    void PostChange(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam, std::uint32_t folderId,
                    std::uint32_t messageId);

    // A notification that needs the receiver's answer (the password prompt). Queued like any
    // other; the calling (non-UI) thread blocks until it has been delivered, dropped, or cancelled.
    // Returns the receiver's answer, or 0 when it was not delivered.
    std::intptr_t PostAndWait(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
                              const std::function<bool()>& cancelled);

    // UI thread: deliver up to the burst rate, then post another wake-up if more wait.
    void ConsumeMessages();

    // UI thread (window destruction, unsubscription): drop everything queued for the window.
    void Forget(CEngineWnd* target);

    // Subscription lists register a hook so a destroyed window is also removed from them.
    using ForgetHook = std::function<void(CEngineWnd*)>;
    int AddForgetHook(ForgetHook hook);
    void RemoveForgetHook(int id);

    std::size_t PendingCount() const;

private:
    CNotificationQueue();
    ~CNotificationQueue();
    struct Impl;
    std::unique_ptr<Impl> d;
};
