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
        // Which subscription queued it (the owning list and, e.g., a folder id), so that leaving one
        // subscription drops only what that subscription queued (see Forget with a source).
        const void* source = nullptr;
        std::uint64_t channel = 0;
    };

    static CNotificationQueue& Instance();

    // Any thread. consumer may be null: from then on nothing is posted to the component; queued
    // notifications are freed, waiting PostAndWait callers return 0. Before the first call,
    // notifications wait (with no wake-up) so that nothing produced during start-up is lost.
    void SetConsumer(CEngineWnd* consumer, std::uint32_t msg);
    // How many notifications one ConsumeMessages call hands over before it asks for another turn.
    // A rate below 1 means: everything that is queued when the call starts.
    void SetBurstRate(int rate);

    // Any thread. A null or no longer existing target is ignored (and the payload freed).
    void Post(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam, Payload payload);
    void Post(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    // Convenience for change records: a heap TChangeRecord the receiver deletes.
    void PostChange(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam, std::uint32_t folderId,
                    std::uint32_t messageId);

    // A notification that needs the receiver's answer (the password prompt). Queued like any
    // other; the calling (non-UI) thread blocks until it has been delivered, dropped, or cancelled.
    // Returns the receiver's answer, or 0 when it was not delivered. cancelled (may be empty) is
    // polled every 20 ms, only once the notification is queued, never under the queue's lock;
    // when it says yes before delivery starts the notification is withdrawn (0), during delivery
    // the receiver's answer is awaited and returned. Called on the consuming thread it returns 0
    // at once (waiting there could never end).
    std::intptr_t PostAndWait(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam,
                              std::intptr_t lParam, const std::function<bool()>& cancelled);

    // UI thread: deliver up to the burst rate, then post another wake-up if more wait.
    void ConsumeMessages();

    // UI thread (window destruction, unsubscription): drop everything queued for the window.
    // Runs no forget hooks, so it is safe to call while holding a subscription list's lock.
    void Forget(CEngineWnd* target);
    // UI thread (unsubscription from one list): drop only what that subscription queued for the
    // window (Payload::source and Payload::channel equal).
    void Forget(CEngineWnd* target, const void* source, std::uint64_t channel);
    // Called by CEngineWnd's constructor and destructor. Posts to a window that is not alive are
    // dropped (a worker's completion window may close before the worker ends). Destruction
    // runs every forget hook, then Forget.
    void WindowCreated(CEngineWnd* target);
    void WindowDestroyed(CEngineWnd* target);

    // Subscription lists register a hook so a destroyed window is also removed from them. A hook
    // runs on the destroying thread and may take its list's lock; RemoveForgetHook waits until no
    // call of that hook is running, so a list removes its hook (not holding its own lock) before it dies.
    // Producers post while holding their list's lock, so an unsubscription cannot fall between
    // the look-up of a subscriber and its Post. CSubscriberList does all of this.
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
