#include "engine/notify/NotificationQueue.h"

#include "maileng/Types.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {
// The answer slot of one PostAndWait. Guarded by the queue's mutex.
struct Waiter
{
    enum State
    {
        Queued,
        Delivering,
        Done
    };
    State state = Queued;
    std::intptr_t answer = 0;
};

struct Item
{
    CEngineWnd* target = nullptr;
    std::uint32_t msg = 0;
    std::uintptr_t wParam = 0;
    CNotificationQueue::Payload payload;
    std::shared_ptr<Waiter> waiter;
};

// Frees what never reached its window. Runs outside the queue's lock: a free function is the
// producer's code and may do anything.
void Discard(std::vector<Item>& items)
{
    for (Item& item : items) {
        if (item.payload.freeUndelivered)
            item.payload.freeUndelivered(item.payload.lParam);
    }
    items.clear();
}

void Discard(CNotificationQueue::Payload& payload)
{
    if (payload.freeUndelivered)
        payload.freeUndelivered(payload.lParam);
}

constexpr auto kCancelPoll = std::chrono::milliseconds(20);
} // namespace

struct CNotificationQueue::Impl
{
    enum class ConsumerState
    {
        NotSet,  // start-up: queue without waking anybody
        Set,     // deliver
        Cleared, // shut down: post nothing to the component
    };

    mutable std::mutex mutex;
    std::condition_variable answered;
    std::deque<Item> queue;
    ConsumerState consumerState = ConsumerState::NotSet;
    CEngineWnd* consumer = nullptr;
    std::uint32_t consumerMsg = 0;
    int burstRate = 100;
    // At most one wake-up is outstanding: set when one is posted, cleared when a consume step starts.
    bool wakePending = false;
    // The thread that last ran ConsumeMessages: a PostAndWait from it could never be answered.
    std::thread::id consumingThread;
    // Every CEngineWnd between its constructor and destructor.
    std::unordered_set<const CEngineWnd*> alive;

    // Held while calling PostEngineWakeup, so SetConsumer(nullptr) returns only once no wake-up
    // call into the old consumer is running. Recursive: a consumer may consume synchronously.
    std::recursive_mutex wakeMutex;

    // Held while hooks run, so RemoveForgetHook cannot return while its hook is still running.
    std::recursive_mutex hookMutex;
    std::map<int, ForgetHook> hooks;
    int nextHookId = 1;

    // Caller holds mutex. Moves out the items matching pred and finishes their waiters.
    template <typename Pred> void TakeMatching(Pred pred, std::vector<Item>& out)
    {
        auto it = std::stable_partition(queue.begin(), queue.end(), [&](const Item& i) { return !pred(i); });
        for (auto j = it; j != queue.end(); ++j) {
            if (j->waiter) {
                j->waiter->state = Waiter::Done;
                j->waiter->answer = 0;
            }
            out.push_back(std::move(*j));
        }
        const bool any = it != queue.end();
        queue.erase(it, queue.end());
        if (any)
            answered.notify_all();
    }

    // Caller holds mutex. True when the caller must send a wake-up (outside mutex).
    bool NeedWakeup()
    {
        if (consumerState != ConsumerState::Set || queue.empty() || wakePending)
            return false;
        wakePending = true;
        return true;
    }

    void SendWakeup()
    {
        std::lock_guard<std::recursive_mutex> wk(wakeMutex);
        CEngineWnd* target = nullptr;
        std::uint32_t msg = 0;
        {
            std::lock_guard<std::mutex> lk(mutex);
            if (consumerState == ConsumerState::Set) {
                target = consumer;
                msg = consumerMsg;
            }
        }
        if (target)
            target->PostEngineWakeup(msg);
    }
};

CNotificationQueue& CNotificationQueue::Instance()
{
    // Never destroyed: windows that are static objects forget themselves in their destructors,
    // which may run after any static queue would have gone.
    static CNotificationQueue* instance = new CNotificationQueue;
    return *instance;
}

CNotificationQueue::CNotificationQueue() : d(std::make_unique<Impl>()) {}

CNotificationQueue::~CNotificationQueue()
{
    std::vector<Item> dropped;
    {
        std::lock_guard<std::mutex> lk(d->mutex);
        d->TakeMatching([](const Item&) { return true; }, dropped);
    }
    Discard(dropped);
}

void CNotificationQueue::SetConsumer(CEngineWnd* consumer, std::uint32_t msg)
{
    std::vector<Item> dropped;
    {
        std::lock_guard<std::recursive_mutex> wk(d->wakeMutex);
        bool wake = false;
        {
            std::lock_guard<std::mutex> lk(d->mutex);
            d->consumer = consumer;
            d->consumerMsg = consumer ? msg : 0;
            d->wakePending = false;
            if (consumer) {
                d->consumerState = Impl::ConsumerState::Set;
                wake = d->NeedWakeup();
            } else {
                d->consumerState = Impl::ConsumerState::Cleared;
                d->TakeMatching([](const Item&) { return true; }, dropped);
            }
        }
        if (wake)
            consumer->PostEngineWakeup(msg);
    }
    Discard(dropped);
}

void CNotificationQueue::SetBurstRate(int rate)
{
    std::lock_guard<std::mutex> lk(d->mutex);
    d->burstRate = rate;
}

void CNotificationQueue::Post(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam, Payload payload)
{
    if (!target) {
        Discard(payload);
        return;
    }
    bool wake = false;
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lk(d->mutex);
        if (d->consumerState == Impl::ConsumerState::Cleared || !d->alive.count(target)) {
            dropped = true;
        } else {
            d->queue.push_back(Item{target, msg, wParam, std::move(payload), nullptr});
            wake = d->NeedWakeup();
        }
    }
    if (dropped)
        Discard(payload); // not moved from: the queue never took it
    if (wake)
        d->SendWakeup();
}

void CNotificationQueue::Post(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam,
                              std::intptr_t lParam)
{
    Payload payload;
    payload.lParam = lParam;
    Post(target, msg, wParam, std::move(payload));
}

void CNotificationQueue::PostChange(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam,
                                    std::uint32_t folderId, std::uint32_t messageId)
{
    auto record = std::make_unique<TChangeRecord>();
    record->folderId = folderId;
    record->messageId = messageId;
    Payload payload;
    payload.lParam = reinterpret_cast<std::intptr_t>(record.release());
    payload.freeUndelivered = [](std::intptr_t p) { delete reinterpret_cast<TChangeRecord*>(p); };
    Post(target, msg, wParam, std::move(payload));
}

std::intptr_t CNotificationQueue::PostAndWait(CEngineWnd* target, std::uint32_t msg, std::uintptr_t wParam,
                                              std::intptr_t lParam, const std::function<bool()>& cancelled)
{
    if (!target)
        return 0;
    auto waiter = std::make_shared<Waiter>();
    bool wake = false;
    {
        std::lock_guard<std::mutex> lk(d->mutex);
        if (d->consumerState == Impl::ConsumerState::Cleared ||
            std::this_thread::get_id() == d->consumingThread || !d->alive.count(target))
            return 0;
        Item item{target, msg, wParam, {}, waiter};
        item.payload.lParam = lParam;
        d->queue.push_back(std::move(item));
        wake = d->NeedWakeup();
    }
    if (wake)
        d->SendWakeup();

    std::unique_lock<std::mutex> lk(d->mutex);
    for (;;) {
        if (d->answered.wait_for(lk, kCancelPoll, [&] { return waiter->state == Waiter::Done; }))
            return waiter->answer;
        if (!cancelled)
            continue;
        lk.unlock();
        const bool stop = cancelled();
        lk.lock();
        if (!stop)
            continue;
        if (waiter->state == Waiter::Queued) {
            std::vector<Item> dropped;
            d->TakeMatching([&](const Item& i) { return i.waiter == waiter; }, dropped);
            return 0;
        }
        // The window is answering right now and may be using lParam: its answer stands.
        d->answered.wait(lk, [&] { return waiter->state == Waiter::Done; });
        return waiter->answer;
    }
}

void CNotificationQueue::ConsumeMessages()
{
    std::size_t limit = 0;
    {
        std::lock_guard<std::mutex> lk(d->mutex);
        d->wakePending = false;
        d->consumingThread = std::this_thread::get_id();
        limit = d->burstRate < 1 ? d->queue.size() : static_cast<std::size_t>(d->burstRate);
    }
    // One item at a time under the lock: a handler may forget windows, destroy them or consume
    // recursively (a modal dialog pumps events), and what it drops must not be delivered after.
    for (std::size_t n = 0; n < limit; ++n) {
        Item item;
        {
            std::lock_guard<std::mutex> lk(d->mutex);
            if (d->queue.empty())
                break;
            item = std::move(d->queue.front());
            d->queue.pop_front();
            if (item.waiter)
                item.waiter->state = Waiter::Delivering;
        }
        const std::intptr_t answer = item.target->OnEngineMessage(item.msg, item.wParam, item.payload.lParam);
        if (item.waiter) {
            std::lock_guard<std::mutex> lk(d->mutex);
            item.waiter->answer = answer;
            item.waiter->state = Waiter::Done;
            d->answered.notify_all();
        }
    }
    bool wake = false;
    {
        std::lock_guard<std::mutex> lk(d->mutex);
        wake = d->NeedWakeup();
    }
    if (wake)
        d->SendWakeup();
}

void CNotificationQueue::Forget(CEngineWnd* target)
{
    if (!target)
        return;
    std::vector<Item> dropped;
    {
        std::lock_guard<std::mutex> lk(d->mutex);
        d->TakeMatching([&](const Item& i) { return i.target == target; }, dropped);
    }
    Discard(dropped);
}

void CNotificationQueue::Forget(CEngineWnd* target, const void* source, std::uint64_t channel)
{
    if (!target)
        return;
    std::vector<Item> dropped;
    {
        std::lock_guard<std::mutex> lk(d->mutex);
        d->TakeMatching(
            [&](const Item& i) {
                return i.target == target && i.payload.source == source && i.payload.channel == channel;
            },
            dropped);
    }
    Discard(dropped);
}

void CNotificationQueue::WindowCreated(CEngineWnd* target)
{
    if (!target)
        return;
    std::lock_guard<std::mutex> lk(d->mutex);
    d->alive.insert(target);
}

void CNotificationQueue::WindowDestroyed(CEngineWnd* target)
{
    if (!target)
        return;
    {
        // First, so that nothing posted from now on is queued for it.
        std::lock_guard<std::mutex> lk(d->mutex);
        d->alive.erase(target);
    }
    {
        std::lock_guard<std::recursive_mutex> hk(d->hookMutex);
        std::vector<int> ids;
        for (const auto& [id, hook] : d->hooks)
            ids.push_back(id);
        for (int id : ids) {
            // A hook may remove hooks (a list destroyed from inside one): call only live ones.
            auto it = d->hooks.find(id);
            if (it == d->hooks.end())
                continue;
            ForgetHook hook = it->second;
            hook(target);
        }
    }
    bool wasConsumer = false;
    {
        std::lock_guard<std::mutex> lk(d->mutex);
        wasConsumer = d->consumerState == Impl::ConsumerState::Set && d->consumer == target;
    }
    if (wasConsumer)
        SetConsumer(nullptr, 0); // a wake-up must never reach a destroyed consumer
    Forget(target);
}

int CNotificationQueue::AddForgetHook(ForgetHook hook)
{
    if (!hook)
        return 0;
    std::lock_guard<std::recursive_mutex> hk(d->hookMutex);
    const int id = d->nextHookId++;
    d->hooks.emplace(id, std::move(hook));
    return id;
}

void CNotificationQueue::RemoveForgetHook(int id)
{
    std::lock_guard<std::recursive_mutex> hk(d->hookMutex);
    d->hooks.erase(id);
}

std::size_t CNotificationQueue::PendingCount() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->queue.size();
}
