// Engine notifications reach the component's windows through the real consumer window: engine
// threads produce, the consumer hands over on the UI thread, in production order, in bursts of
// 100, nothing after a window leaves, and nothing at all once the component has shut down.

#include "engine/notify/CSubscriberList.h"
#include "engine/notify/NotificationQueue.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/Notifications.h"
#include "suite/CProfileReg.h"
#include "suite/WindowMessages.h"

#include <QtTest>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
struct Delivery
{
    int window;
    std::intptr_t seq;
    int turn;
    bool onUiThread;
};

// Counts the consumer window's turns (one per 0x34F3 it receives).
class TurnCounter : public QObject
{
public:
    int turns = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == CWindowMessageEvent::EventType() &&
            static_cast<CWindowMessageEvent*>(e)->message == WM_MBX_CONSUME_ENGINE_MESSAGES)
            ++turns;
        return QObject::eventFilter(o, e);
    }
};

// A subscribed window: logs what reaches it, then runs an optional hook (still inside delivery).
class Recorder : public CEngineWnd
{
public:
    Recorder(int id, std::vector<Delivery>* log, const TurnCounter* turns)
        : m_id(id), m_log(log), m_turns(turns)
    {
    }
    std::intptr_t OnEngineMessage(std::uint32_t, std::uintptr_t, std::intptr_t lParam) override
    {
        m_log->push_back({m_id, lParam, m_turns->turns, QThread::currentThread() == qApp->thread()});
        ++received;
        if (onDelivery)
            onDelivery();
        return 0;
    }
    int received = 0;
    std::function<void()> onDelivery;

private:
    int m_id;
    std::vector<Delivery>* m_log;
    const TurnCounter* m_turns;
};

// A payload standing in for a record the receiver would own; counts the ones never delivered.
CNotificationQueue::Payload Counted(std::intptr_t seq, std::atomic<int>* freed)
{
    CNotificationQueue::Payload p;
    p.lParam = seq;
    p.freeUndelivered = [freed](std::intptr_t) { ++*freed; };
    return p;
}

// Engine threads: each posts `perThread` notifications; a shared counter taken under a lock
// gives the production order across all of them (the sequence number travels in lParam).
class Producers
{
public:
    using PostFn = std::function<void(std::intptr_t seq)>;
    Producers(int threads, int perThread, const PostFn& post)
    {
        for (int t = 0; t < threads; ++t) {
            m_threads.emplace_back([this, perThread, post] {
                for (int i = 0; i < perThread; ++i) {
                    std::lock_guard<std::mutex> lk(m_order);
                    post(m_next++);
                }
            });
        }
    }
    ~Producers() { Join(); }
    void Join()
    {
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
    }

private:
    std::mutex m_order;
    std::intptr_t m_next = 0;
    std::vector<std::thread> m_threads;
};

constexpr std::uint32_t kMsg = WM_ME_MESSAGE_ENUMERATED;
} // namespace

class TestMailDocNotify : public QObject
{
    Q_OBJECT
    TurnCounter m_turns;
    std::vector<Delivery> m_log;

    void startComponent()
    {
        CProfileReg::SetDefaultProfileName(QString()); // no profile: the engine stays closed
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
        QVERIFY(MailDocComponent::ConsumerWindow());
        MailDocComponent::ConsumerWindow()->installEventFilter(&m_turns);
    }

private slots:
    void init()
    {
        m_log.clear();
        m_turns.turns = 0;
        // Anything but the component's own pacing, so the test sees that start-up sets it.
        CNotificationQueue::Instance().SetBurstRate(0);
        startComponent();
        QCOMPARE(CNotificationQueue::Instance().PendingCount(), std::size_t(0));
    }
    void cleanup()
    {
        MailDocComponent::ShutdownDocComponent();
        QCOMPARE(CNotificationQueue::Instance().PendingCount(), std::size_t(0));
    }

    void deliveredOnUiThreadInProductionOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("perThread");
        QTest::addColumn<int>("windows");
        QTest::newRow("one producer, one window") << 1 << 300 << 1;
        QTest::newRow("four producers, three windows") << 4 << 500 << 3;
        QTest::newRow("eight producers, five windows") << 8 << 400 << 5;
    }
    void deliveredOnUiThreadInProductionOrder()
    {
        QFETCH(int, threads);
        QFETCH(int, perThread);
        QFETCH(int, windows);
        std::vector<std::unique_ptr<Recorder>> wnds;
        wnds.reserve(static_cast<std::size_t>(windows));
        for (int w = 0; w < windows; ++w)
            wnds.push_back(std::make_unique<Recorder>(w, &m_log, &m_turns));
        const int total = threads * perThread;
        {
            // Delivery runs while the producers are still producing.
            Producers producers(threads, perThread, [&](std::intptr_t seq) {
                CNotificationQueue::Instance().Post(wnds[static_cast<std::size_t>(seq % windows)].get(), kMsg,
                                                    0, seq);
            });
            QTRY_COMPARE_WITH_TIMEOUT(int(m_log.size()), total, 20000);
        }
        for (int i = 0; i < total; ++i) {
            const Delivery& d = m_log[static_cast<std::size_t>(i)];
            QCOMPARE(d.seq, std::intptr_t(i));
            QCOMPARE(d.window, i % windows);
            QVERIFY(d.onUiThread);
            QVERIFY2(d.turn > 0, "delivered outside a turn of the consumer window");
        }
    }

    void consumerHandsOverInBurstsOf100()
    {
        Recorder wnd(0, &m_log, &m_turns);
        Producers(3, 350, [&](std::intptr_t seq) {
            CNotificationQueue::Instance().Post(&wnd, kMsg, 0, seq);
        }).Join();
        QTRY_COMPARE(int(m_log.size()), 1050);
        std::map<int, int> perTurn;
        for (const Delivery& d : m_log)
            ++perTurn[d.turn];
        QCOMPARE(int(perTurn.size()), 11);
        for (const auto& [turn, n] : perTurn)
            QCOMPARE(n, turn == perTurn.rbegin()->first ? 50 : 100);
    }

    void nothingAfterLeaving_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("whileProducing");
        // Queued before the window leaves, nothing delivered yet.
        QTest::newRow("unsubscribed, queued before") << "unsubscribe" << false;
        QTest::newRow("forgotten, queued before") << "forget" << false;
        QTest::newRow("destroyed, queued before") << "destroy" << false;
        // Leaving from inside another window's delivery while the engine keeps posting.
        QTest::newRow("unsubscribed during delivery") << "unsubscribe" << true;
        QTest::newRow("destroyed during delivery") << "destroy" << true;
    }
    void nothingAfterLeaving()
    {
        QFETCH(QString, how);
        QFETCH(bool, whileProducing);
        CSubscriberList list;
        auto leaving = std::make_unique<Recorder>(0, &m_log, &m_turns);
        Recorder staying(1, &m_log, &m_turns);
        QVERIFY(list.Add(leaving.get()));
        QVERIFY(list.Add(&staying));
        int receivedWhenLeft = -1;
        const auto leave = [&] {
            receivedWhenLeft = leaving->received;
            if (how == "unsubscribe")
                QVERIFY(list.Remove(leaving.get()));
            else if (how == "forget")
                CNotificationQueue::Instance().Forget(leaving.get());
            else
                leaving.reset();
        };
        const int perThread = 600;
        const int threads = 2;
        const auto post = [&](std::intptr_t seq) { list.Post(0, kMsg, 0, seq); };
        if (whileProducing) {
            staying.onDelivery = [&] {
                if (staying.received == 100)
                    leave();
            };
            Producers producers(threads, perThread, post);
            QTRY_COMPARE_WITH_TIMEOUT(staying.received, threads * perThread, 20000);
        } else {
            Producers(threads, perThread, post).Join();
            leave();
            QTRY_COMPARE(staying.received, threads * perThread);
        }
        QTRY_COMPARE(CNotificationQueue::Instance().PendingCount(), std::size_t(0));
        int afterLeaving = 0;
        for (const Delivery& d : m_log)
            afterLeaving += d.window == 0 ? 1 : 0;
        QCOMPARE(afterLeaving, receivedWhenLeft);
        if (!whileProducing)
            QCOMPARE(receivedWhenLeft, 0);
        else
            QVERIFY2(receivedWhenLeft > 0, "the window left before anything reached it");
    }

    void nothingPostedAfterShutdown()
    {
        Recorder wnd(0, &m_log, &m_turns);
        std::atomic<int> freed{0};
        // Queued before shut-down: dropped (and freed) by it, never delivered.
        Producers(2, 200, [&](std::intptr_t seq) {
            CNotificationQueue::Instance().Post(&wnd, kMsg, 0, Counted(seq, &freed));
        }).Join();
        QCOMPARE(MailDocComponent::ShutdownDocComponent(), 1);
        QCOMPARE(MailDocComponent::ConsumerWindow(), nullptr);
        QCOMPARE(freed.load(), 400);
        QCOMPARE(CNotificationQueue::Instance().PendingCount(), std::size_t(0));

        // Engine activity after shut-down: nothing waits, nothing is delivered.
        Producers(4, 250, [&](std::intptr_t seq) {
            CNotificationQueue::Instance().Post(&wnd, kMsg, 0, Counted(1000 + seq, &freed));
        }).Join();
        QCOMPARE(freed.load(), 1400);
        QCOMPARE(CNotificationQueue::Instance().PendingCount(), std::size_t(0));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(int(m_log.size()), 0);
        QCOMPARE(m_turns.turns, 0);

        // A new start delivers again, and only what is produced from then on.
        m_turns.turns = 0;
        startComponent();
        Producers(1, 10, [&](std::intptr_t seq) {
            CNotificationQueue::Instance().Post(&wnd, kMsg, 0, Counted(5000 + seq, &freed));
        }).Join();
        QTRY_COMPARE(int(m_log.size()), 10);
        QCOMPARE(m_log.front().seq, std::intptr_t(5000));
        QCOMPARE(freed.load(), 1400);
    }
};

QTEST_MAIN(TestMailDocNotify)
#include "tst_maildoc_notify.moc"
