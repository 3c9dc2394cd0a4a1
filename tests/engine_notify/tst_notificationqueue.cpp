/*
 * Runs the notification queue through its post and consume cycle: notifications are queued, some
 * of them from worker threads, and reach their windows only once the test thread calls
 * ConsumeMessages. Recorder windows append what they receive to a shared log, which the tests
 * check for order, target and count, while a Consumer counts the wake-ups. The queue is a
 * singleton that outlives the test functions, so init registers a fresh consumer and cleanup
 * removes it and expects an empty queue. Payloads with a counting free callback show whether an
 * undelivered record was released.
 */
#include "engine/notify/CSubscriberList.h"
#include "engine/notify/NotificationQueue.h"
#include "maileng/Notifications.h"
#include "maileng/Types.h"

#include <QtTest>
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {
struct Delivery
{
    // Compared only as an address and never called through, so an entry may outlive its window.
    const CEngineWnd* wnd;
    std::uint32_t msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

// A window that logs what it receives; an optional handler runs inside the delivery.
class Recorder : public CEngineWnd
{
public:
    using Handler = std::function<std::intptr_t(std::uint32_t, std::uintptr_t, std::intptr_t)>;
    // The log is borrowed and has no lock, so it must outlive the window, and deliveries must stay
    // on the thread that reads it.
    explicit Recorder(std::vector<Delivery>* log, Handler handler = {})
        : m_log(log), m_handler(std::move(handler))
    {
    }
    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        // Logging comes before the handler, so a delivery made from inside a handler is listed
        // after the one that caused it.
        m_log->push_back({this, msg, wParam, lParam});
        // Without a handler the answer is 0, which PostAndWait also returns for a request that was
        // not delivered. Tests that must tell the two apart install a handler with a nonzero
        // answer.
        return m_handler ? m_handler(msg, wParam, lParam) : 0;
    }

private:
    std::vector<Delivery>* m_log;
    Handler m_handler;
};

class Consumer : public CEngineWnd
{
public:
    std::intptr_t OnEngineMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
    void PostEngineWakeup(std::uint32_t msg) override
    {
        m_lastMsg = msg;
        ++m_wakeups;
    }
    // Atomic, so that a wake-up raised from a producer thread does not race with reads on the test
    // thread.
    std::atomic<int> m_wakeups{0};
    std::atomic<std::uint32_t> m_lastMsg{0};
};

// A payload whose freeing is counted, standing in for a record the receiver would own.
CNotificationQueue::Payload Counted(std::intptr_t lParam, std::atomic<int>* freed)
{
    CNotificationQueue::Payload p;
    p.lParam = lParam;
    // The argument is ignored because lParam is a plain number here, not a pointer. The counter is
    // captured by address and must outlive the queued entry.
    p.freeUndelivered = [freed](std::intptr_t) { ++*freed; };
    return p;
}
} // namespace

class TestNotificationQueue : public QObject
{
    Q_OBJECT

private:
    CNotificationQueue& q = CNotificationQueue::Instance();
    std::vector<Delivery> m_log;
    std::unique_ptr<Consumer> m_consumer;

    void Drain()
    {
        // One ConsumeMessages call delivers at most one burst, so a longer queue needs several
        // turns.
        while (q.PendingCount() > 0)
            q.ConsumeMessages();
    }

private slots:
    void init()
    {
        m_log.clear();
        m_consumer = std::make_unique<Consumer>();
        q.SetConsumer(m_consumer.get(), WM_MBX_CONSUME_ENGINE_MESSAGES);
        // burstRateAndWakeups changes the rate on the shared queue, so it is set again before each
        // test.
        q.SetBurstRate(100);
    }
    void cleanup()
    {
        // Clearing the consumer also discards what is still queued, so entries left by a test that
        // stopped early do not reach the next one. It comes before the consumer is destroyed,
        // while the registered pointer is still valid.
        q.SetConsumer(nullptr, 0);
        m_consumer.reset();
        QCOMPARE(q.PendingCount(), std::size_t(0));
    }

    void keepsEachProducersOrderAcrossThreads()
    {
        Recorder a(&m_log), b(&m_log);
        constexpr int kThreads = 4, kPerThread = 3000;
        std::atomic<int> running{kThreads};
        std::vector<std::thread> producers;
        producers.reserve(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            producers.emplace_back([&, t] {
                // wParam carries the producer's number and lParam its running count. Odd counts go
                // to a and even ones to b, so order is checked across two target windows as well.
                for (int i = 0; i < kPerThread; ++i)
                    q.Post(i % 2 ? &a : &b, WM_ME_MESSAGE_ENUMERATED, std::uintptr_t(t), i);
                // Lowered only after the producer's last post. The consuming loop reads it before
                // PendingCount, so once it reads 0 the pending count covers everything still to
                // come.
                --running;
            });
        }
        // Consume while they produce, as the UI thread does.
        while (running > 0 || q.PendingCount() > 0)
            q.ConsumeMessages();
        for (auto& p : producers)
            p.join();

        QCOMPARE(m_log.size(), std::size_t(kThreads * kPerThread));
        // Maps each producer to the count expected next, starting at 0 through operator[].
        // Producers may interleave freely; only the order within one producer is fixed.
        std::map<std::uintptr_t, std::intptr_t> next;
        for (const Delivery& dl : m_log) {
            QCOMPARE(dl.lParam, next[dl.wParam]);
            QCOMPARE(dl.wnd, dl.lParam % 2 ? static_cast<CEngineWnd*>(&a) : &b);
            ++next[dl.wParam];
        }
    }

    void burstRateAndWakeups_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("posts");
        QTest::addColumn<int>("steps");
        // 250 posts at a rate of 100 are delivered as 100, 100 and 50, hence three steps.
        QTest::newRow("100 of 250") << 100 << 250 << 3;
        QTest::newRow("exactly one burst") << 100 << 100 << 1;
        QTest::newRow("one at a time") << 1 << 3 << 3;
        QTest::newRow("0 means all queued") << 0 << 250 << 1;
    }
    void burstRateAndWakeups()
    {
        QFETCH(int, rate);
        QFETCH(int, posts);
        QFETCH(int, steps);
        q.SetBurstRate(rate);
        Recorder a(&m_log);
        for (int i = 0; i < posts; ++i)
            q.Post(&a, WM_ME_MESSAGE_ENUMERATED, 0, i);
        // One wake-up when the queue stopped being empty, not one per notification.
        QCOMPARE(m_consumer->m_wakeups.load(), 1);
        QCOMPARE(m_consumer->m_lastMsg.load(), WM_MBX_CONSUME_ENGINE_MESSAGES);

        int done = 0;
        while (q.PendingCount() > 0) {
            const int before = m_consumer->m_wakeups;
            const std::size_t delivered = m_log.size();
            q.ConsumeMessages();
            ++done;
            // With 200 of 250 delivered at rate 100, the next step must bring min(100, 50) = 50. A
            // rate below 1 expects all posts in the first step.
            const std::size_t expect =
                rate < 1 ? std::size_t(posts) : std::min<std::size_t>(rate, posts - delivered);
            QCOMPARE(m_log.size() - delivered, expect);
            // Another turn is asked for exactly when something is left.
            QCOMPARE(m_consumer->m_wakeups.load(), before + (q.PendingCount() > 0 ? 1 : 0));
        }
        QCOMPARE(done, steps);
        for (int i = 0; i < posts; ++i)
            QCOMPARE(m_log[i].lParam, std::intptr_t(i));
    }

    void forgetDropsQueuedAndFreesOwnedRecords()
    {
        Recorder a(&m_log), b(&m_log);
        std::atomic<int> freed{0};
        q.Post(&a, WM_ME_MESSAGE_ADDED, 0, Counted(1, &freed));
        q.Post(&b, WM_ME_MESSAGE_ADDED, 0, Counted(2, &freed));
        q.PostChange(&a, WM_ME_MESSAGE_REMOVED, 0, 5, 6); // freed by the queue (leak-checked under ASan)
        q.Post(&a, WM_ME_MESSAGE_ADDED, 0, Counted(3, &freed));
        // Drops three entries for a: the two counted payloads and the change record. The entry for
        // b, queued between them, must stay.
        q.Forget(&a);
        Drain();
        QCOMPARE(m_log.size(), std::size_t(1));
        QCOMPARE(m_log[0].wnd, static_cast<CEngineWnd*>(&b));
        QCOMPARE(freed.load(), 2); // a's two; b's record was delivered and is b's now

        // A null target is a drop, not a crash.
        q.Post(nullptr, WM_ME_MESSAGE_ADDED, 0, Counted(4, &freed));
        // The count rises from 2 to 3 without a Drain, so Post itself released the payload.
        QCOMPARE(freed.load(), 3);
    }

    void destroyedWindowIsForgottenEverywhere()
    {
        std::atomic<int> freed{0};
        CSubscriberList list;
        auto a = std::make_unique<Recorder>(&m_log);
        Recorder b(&m_log);
        QVERIFY(list.Add(a.get()));
        QVERIFY(list.Add(&b));
        QVERIFY(!list.Add(&b));
        q.Post(a.get(), WM_ME_MESSAGE_ADDED, 0, Counted(1, &freed));
        list.Post(0, WM_ME_PERSON_ADDED, 0, 7);
        // Taken as an integer while the window still exists, because the worker below needs the
        // address after the object is gone.
        const auto goneAddress = reinterpret_cast<std::uintptr_t>(a.get());
        a.reset();
        QCOMPARE(list.Count(), std::size_t(1));
        QVERIFY(list.Contains(&b));
        // Only b is still subscribed, so this adds one entry, not two.
        list.Post(0, WM_ME_PERSON_CHANGED, 0, 7);
        // A worker finishing after its completion window closed: dropped, never dereferenced.
        std::thread([&] {
            q.Post(reinterpret_cast<CEngineWnd*>(goneAddress), WM_ME_MOVE_MESSAGES_DONE, 0,
                   Counted(2, &freed));
        }).join();
        Drain();
        // One payload was queued when its window was destroyed, the other was posted to the dead
        // address afterwards.
        QCOMPARE(freed.load(), 2);
        QCOMPARE(m_log.size(), std::size_t(2));
        for (const Delivery& dl : m_log)
            QCOMPARE(dl.wnd, static_cast<CEngineWnd*>(&b));
    }

    void unsubscribingDropsOnlyThatSubscription()
    {
        CSubscriberList folders; // channel = folder id
        Recorder a(&m_log);
        QVERIFY(folders.Add(&a, 1));
        QVERIFY(folders.Add(&a, 2));
        folders.PostChange(1, WM_ME_MESSAGE_ADDED, 0, 1, 10);
        folders.PostChange(2, WM_ME_MESSAGE_ADDED, 0, 2, 20);
        // Posted straight to the queue and not through a channel, so removing the subscription to
        // channel 1 must not take it along.
        q.Post(&a, WM_ME_MESSAGE_ENUM_DONE); // an enumeration the window asked for directly
        QVERIFY(folders.Remove(&a, 1));
        QVERIFY(!folders.Remove(&a, 1));
        folders.PostChange(1, WM_ME_MESSAGE_ADDED, 0, 1, 11);
        Drain();
        QCOMPARE(m_log.size(), std::size_t(2));
        // PostChange delivers a pointer to a TChangeRecord in lParam. Delivery hands it to the
        // receiver, which is why the test deletes it.
        auto* record = reinterpret_cast<TChangeRecord*>(m_log[0].lParam);
        QCOMPARE(record->folderId, 2u);
        QCOMPARE(record->messageId, 20u);
        delete record;
        QCOMPARE(m_log[1].msg, WM_ME_MESSAGE_ENUM_DONE);
    }

    void handlersMayDestroyWindowsAndConsumeRecursively()
    {
        auto b = std::make_unique<Recorder>(&m_log);
        int calls = 0;
        Recorder a(&m_log, [&](std::uint32_t, std::uintptr_t, std::intptr_t) -> std::intptr_t {
            // Acts on the first delivery only, so the nested ConsumeMessages cannot start the same
            // steps again.
            if (++calls == 1) {
                b.reset();           // a window closed by a handler
                q.ConsumeMessages(); // a modal dialog pumping events inside a handler
            }
            return 0;
        });
        q.Post(&a, WM_ME_MESSAGE_ENUMERATED, 0, 1);
        q.Post(b.get(), WM_ME_MESSAGE_ENUMERATED, 0, 2);
        q.Post(&a, WM_ME_MESSAGE_ENUMERATED, 0, 3);
        q.Post(&a, WM_ME_MESSAGE_ENUMERATED, 0, 4);
        Drain();
        // Notification 2 was still queued for b when the handler destroyed it, so 1, 3 and 4
        // remain, in posting order.
        QCOMPARE(m_log.size(), std::size_t(3));
        QCOMPARE(m_log[0].lParam, std::intptr_t(1));
        QCOMPARE(m_log[1].lParam, std::intptr_t(3));
        QCOMPARE(m_log[2].lParam, std::intptr_t(4));
    }

    void clearedConsumerReceivesNothing()
    {
        Recorder a(&m_log);
        std::atomic<int> freed{0};
        q.Post(&a, WM_ME_MESSAGE_ADDED, 0, Counted(1, &freed));
        // The first post may already have caused a wake-up, so the final check compares with this
        // count and not with 0.
        const int wakeups = m_consumer->m_wakeups;
        q.SetConsumer(nullptr, 0);
        QCOMPARE(freed.load(), 1);
        // With no consumer a post is not queued at all: its payload is freed at once, taking the
        // count from 1 to 2.
        q.Post(&a, WM_ME_MESSAGE_ADDED, 0, Counted(2, &freed));
        q.PostChange(&a, WM_ME_MESSAGE_REMOVED, 0, 1, 2);
        QCOMPARE(freed.load(), 2);
        QCOMPARE(q.PendingCount(), std::size_t(0));
        QCOMPARE(q.PostAndWait(&a, WM_ME_ASK_PASSWORD, 0, 0, nullptr), std::intptr_t(0));
        q.ConsumeMessages();
        QVERIFY(m_log.empty());
        QCOMPARE(m_consumer->m_wakeups.load(), wakeups);
    }

    void destroyedConsumerIsCleared()
    {
        Recorder a(&m_log);
        q.Post(&a, WM_ME_MESSAGE_ENUMERATED);
        m_consumer.reset(); // without SetConsumer(nullptr): the queue must not wake a dead window
        q.Post(&a, WM_ME_MESSAGE_ENUMERATED);
        // Covers both posts: the one queued before the consumer died and the one made after it.
        QCOMPARE(q.PendingCount(), std::size_t(0));
    }

    void postAndWaitAnswers()
    {
        Recorder a(&m_log, [](std::uint32_t, std::uintptr_t, std::intptr_t l) { return l + 1; });
        q.Post(&a, WM_ME_COMMUNICATION_STATE);
        auto answer = std::async(std::launch::async, [&] {
            return q.PostAndWait(&a, WM_ME_ASK_PASSWORD, 0, 41, [] { return false; });
        });
        // Waits for the worker's request to join the first post. A Drain before that could find
        // only one entry and stop, leaving answer.get() waiting for a delivery nobody makes.
        QTRY_COMPARE(q.PendingCount(), std::size_t(2));
        Drain();
        // The handler answers lParam + 1, so 41 comes back to the waiting thread as 42.
        QCOMPARE(answer.get(), std::intptr_t(42));
        QCOMPARE(m_log.size(), std::size_t(2));
        QCOMPARE(m_log[0].msg, WM_ME_COMMUNICATION_STATE);
        QCOMPARE(m_log[1].msg, WM_ME_ASK_PASSWORD);
    }

    void postAndWaitReturnsZeroWhenNotDelivered_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("consumer cleared") << "clear";
        QTest::newRow("window forgotten") << "forget";
        QTest::newRow("window destroyed") << "destroy";
    }
    void postAndWaitReturnsZeroWhenNotDelivered()
    {
        QFETCH(QString, how);
        // The handler would answer 1, so a result of 0 can only mean that the request was not
        // delivered.
        auto a = std::make_unique<Recorder>(&m_log,
                                            [](std::uint32_t, std::uintptr_t, std::intptr_t) { return 1; });
        CEngineWnd* target = a.get();
        std::atomic<bool> cancel{false};
        auto answer = std::async(std::launch::async, [&] {
            return q.PostAndWait(target, WM_ME_ASK_PASSWORD, 0, 0, [&] { return cancel.load(); });
        });
        // The request must be queued before the event under test happens; otherwise the worker
        // might post only after the cancel, clear or destroy.
        QTRY_COMPARE(q.PendingCount(), std::size_t(1));
        if (how == "cancel")
            cancel = true;
        else if (how == "clear")
            q.SetConsumer(nullptr, 0);
        else if (how == "forget")
            q.Forget(target);
        else
            a.reset();
        QCOMPARE(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        QCOMPARE(answer.get(), std::intptr_t(0));
        QCOMPARE(q.PendingCount(), std::size_t(0));
        q.ConsumeMessages();
        QVERIFY(m_log.empty());
    }

    // The consuming thread would be waiting for a delivery that only it can make, so PostAndWait
    // has to return 0 at once and leave nothing queued.
    void postAndWaitOnTheConsumingThreadDoesNotBlock()
    {
        Recorder a(&m_log, [](std::uint32_t, std::uintptr_t, std::intptr_t) { return 1; });
        q.ConsumeMessages(); // this thread is now known as the consuming one
        QCOMPARE(q.PostAndWait(&a, WM_ME_ASK_PASSWORD, 0, 0, nullptr), std::intptr_t(0));
        QCOMPARE(q.PendingCount(), std::size_t(0));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code is included below,
// after the full class definition.
QTEST_GUILESS_MAIN(TestNotificationQueue)
#include "tst_notificationqueue.moc"
