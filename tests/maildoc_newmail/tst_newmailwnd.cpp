// The hidden new-mail window: the host's MailBox buttons follow the Inbox's unread mail and the
// server notices, and the new-mail sound follows the profile's setting and its quiet minute.

#include "NewMailTestKit.h"
#include "config/CMail.h"
#include "engine/notify/NotificationQueue.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"

#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QtTest>

using Shown = QList<QPair<int, int>>;

namespace {
// Each pair records one call on the host window, and the list compares in order, so both states
// expect 601 to be set before 602.
const Shown kOn{{601, 1}, {602, 0}};
const Shown kOff{{601, 0}, {602, 1}};

// Puts a small raw message into the folder through the engine, so the window hears of it through
// the notification queue and not by a direct call. Returns 0 when the engine refuses the message,
// which lets callers hand the result straight to QVERIFY.
MessageID addUnread(FolderID folder)
{
    MessageID id = 0;
    const std::string raw = "From: a@example.org\r\nSubject: hello\r\n\r\nbody\r\n";
    if (!GetMessageMgr()->AddRawMessageToFolder(raw, folder, id))
        return 0;
    return id;
}
} // namespace

// The cases share one component and one Inbox, and run in the order they are declared, so each one
// starts from the mail and button state the previous one left. Cases that add mail wait with
// QTRY_COMPARE because delivery needs the event loop. Cases that call OnEngineMessage directly can
// compare at once.
class TestNewMailWnd : public QObject
{
    Q_OBJECT
    TestHost m_host;
    CRecordingMainWnd m_main;
    QTemporaryDir m_tmp;

    CNewMailNotificationWnd* wnd() { return NewMailWnd(); }
    // Lets a quiet period started by an earlier case run out.
    void waitQuietOver() { QTRY_VERIFY(!wnd()->IsQuietPeriod()); }
    // Everything the engine queued so far has been handed to its windows.
    static void waitDelivered()
    {
        // Runs the event loop until the queue is empty. A check that nothing happened means little
        // before this, since the notification could still be waiting.
        QTRY_COMPARE(CNotificationQueue::Instance().PendingCount(), std::size_t(0));
    }

private slots:
    void initTestCase()
    {
        StartComponent(m_host, m_main);
        QVERIFY(wnd());
        QVERIFY(wnd()->IsAttached());
        QVERIFY(!wnd()->IsNewMailShown());
    }
    void cleanupTestCase() { MailDocComponent::ShutdownDocComponent(); }
    void init()
    {
        // Shortened so that the wait between cases stays brief.
        wnd()->SetQuietPeriodMs(100);
        waitQuietOver();
        GetMailProfile()->SetPlaySound(0);
        // Cleared last, because the wait above runs the event loop and may deliver notifications
        // left over from the previous case.
        m_main.shown.clear();
    }

    void buttonsFollowInboxUnreadCount()
    {
        CMailFolderTree* tree = GetMailFolderTree();
        const MessageID id = addUnread(tree->GetInboxFolderID());
        QVERIFY(id);
        QTRY_COMPARE(m_main.shown, kOn);
        QVERIFY(wnd()->IsNewMailShown());

        // Unread mail elsewhere coming and going leaves the Inbox's notice alone.
        const FolderID trash = tree->GetTrashFolderID();
        const MessageID other = addUnread(trash);
        QVERIFY(other);
        // Passing false marks the message as read, so the Trash count goes up and down again.
        QVERIFY(GetMessageMgr()->MarkMessage(trash, other, false));
        waitDelivered();
        QCOMPARE(m_main.shown, kOn);

        // Reading the last unread Inbox message switches to the no-new-mail button.
        QVERIFY(GetMessageMgr()->MarkMessage(tree->GetInboxFolderID(), id, false));
        // The record was not cleared since the first check, so it must hold exactly four calls:
        // (601, 1), (602, 0), (601, 0), (602, 1). A stray call caused by the Trash message would
        // show up here.
        QTRY_COMPARE(m_main.shown, kOn + kOff);
        QVERIFY(!wnd()->IsNewMailShown());
    }

    void serverNoticeHoldsButtonUntilCleared()
    {
        CMailFolderTree* tree = GetMailFolderTree();
        // Holds because the case before marked its only Inbox message as read. The notices below
        // depend on an empty Inbox.
        QCOMPARE(tree->GetUnreadMessageCount(tree->GetInboxFolderID()), 0u);
        wnd()->OnEngineMessage(WM_ME_NEW_MAIL_ON_SERVER, 0, 0);
        QCOMPARE(m_main.shown, kOn);
        QVERIFY(wnd()->IsServerMailPending());

        // An empty Inbox does not take the notice away while the mail waits on the server.
        m_main.shown.clear();
        // The folder whose count changed travels in lParam.
        wnd()->OnEngineMessage(WM_ME_UNREAD_COUNT_CHANGED, 0, tree->GetInboxFolderID());
        QVERIFY(m_main.shown.isEmpty());

        wnd()->OnEngineMessage(WM_ME_SERVER_NOTICE_CLEARED, 0, 0);
        QCOMPARE(m_main.shown, kOff);
        QVERIFY(!wnd()->IsServerMailPending());

        // Mail that was downloaded is not cleared by a server notice.
        m_main.shown.clear();
        // No message is stored here, so the button comes on from the notice alone while the Inbox
        // count stays 0.
        wnd()->OnEngineMessage(WM_ME_NEW_MAIL_RECEIVED, 0, 0);
        QCOMPARE(m_main.shown, kOn);
        m_main.shown.clear();
        wnd()->OnEngineMessage(WM_ME_SERVER_NOTICE_CLEARED, 0, 0);
        QVERIFY(m_main.shown.isEmpty());
        QVERIFY(wnd()->IsNewMailShown());
        // With no server mail pending, a count change on an Inbox without unread mail does switch
        // the button off, unlike the same message earlier in this case.
        wnd()->OnEngineMessage(WM_ME_UNREAD_COUNT_CHANGED, 0, tree->GetInboxFolderID());
        QCOMPARE(m_main.shown, kOff);
    }

    void soundPerSetting_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("file"); // for setting 2; "good" = a valid copy of a wave
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("source");
        // Compared only for rows that start a sound, so the silent rows carry a plain 0.
        QTest::addColumn<int>("status");
        const int ready = int(QSoundEffect::Ready), error = int(QSoundEffect::Error);
        QTest::newRow("none") << 0 << QString() << false << QString() << 0;
        QTest::newRow("unknown value plays nothing") << 7 << QString() << false << QString() << 0;
        QTest::newRow("built-in") << 1 << QString() << true << QString(CNewMailNotificationWnd::kBuiltInSound)
                                  << ready;
        // "good" is a placeholder in both columns; the test replaces it with the path and the URL
        // of the copied wave.
        QTest::newRow("file") << 2 << QStringLiteral("good") << true << QStringLiteral("good") << ready;
        QTest::newRow("missing file")
            << 2 << QStringLiteral("missing.wav") << true << QStringLiteral("missing.wav") << error;
    }
    void soundPerSetting()
    {
        QFETCH(int, setting);
        QFETCH(QString, file);
        QFETCH(bool, started);
        QFETCH(QString, source);
        QFETCH(int, status);
        QString path = m_tmp.filePath(file);
        if (file == QLatin1String("good")) {
            path = m_tmp.filePath(QStringLiteral("chime.wav"));
            // QFile::copy refuses to overwrite an existing file.
            QFile::remove(path);
            QVERIFY(QFile::copy(QStringLiteral(":/maildoc/sounds/newmail.wav"), path));
        }
        // In the "missing file" row both columns read missing.wav, so the expected source becomes
        // the URL of that name in the temporary folder. The built-in row keeps its source as
        // given.
        if (source == QLatin1String("good") || source == file)
            source = QUrl::fromLocalFile(path).toString();
        GetMailProfile()->SetPlaySound(setting);
        // Set for every row, so the built-in row also shows that setting 1 ignores the file.
        GetMailProfile()->SetPlaySoundFile(path.toStdString());

        // The counter runs on across cases, so only the difference counts.
        const int before = wnd()->GetSoundsStarted();
        wnd()->OnEngineMessage(WM_ME_NEW_MAIL_RECEIVED, 0, 0);
        QCOMPARE(wnd()->GetSoundsStarted() - before, started ? 1 : 0);
        // A sound that cannot be played still starts the quiet minute.
        QCOMPARE(wnd()->IsQuietPeriod(), started);
        if (!started)
            return;
        const QSoundEffect* effect = wnd()->GetSoundEffect();
        QVERIFY(effect);
        QCOMPARE(effect->source().toString(), source);
        // QSoundEffect may load its source asynchronously, so Ready or Error can arrive after the
        // call has returned.
        QTRY_COMPARE(int(effect->status()), status);
    }

    void quietMinuteBetweenSounds()
    {
        GetMailProfile()->SetPlaySound(1);
        // Long enough for the two calls below to fall within one quiet period.
        wnd()->SetQuietPeriodMs(400);
        const int before = wnd()->GetSoundsStarted();
        wnd()->OnEngineMessage(WM_ME_NEW_MAIL_RECEIVED, 0, 0);
        // A different kind of notice, yet it shares the quiet period the first one started, so the
        // count rises by 1 and not by 2.
        wnd()->OnEngineMessage(WM_ME_NEW_MAIL_ON_SERVER, 0, 0);
        QCOMPARE(wnd()->GetSoundsStarted() - before, 1);
        waitQuietOver();
        wnd()->OnEngineMessage(WM_ME_NEW_MAIL_RECEIVED, 0, 0);
        QCOMPARE(wnd()->GetSoundsStarted() - before, 2);
    }

    void detachedWindowHearsNothing()
    {
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        QCOMPARE(GetMailFolderTree()->GetUnreadMessageCount(inbox), 0u);
        // The case before left the button on. A count change with no unread mail turns it off, so
        // that the later switch to on can be seen.
        wnd()->OnEngineMessage(WM_ME_UNREAD_COUNT_CHANGED, 0, inbox);
        QVERIFY(!wnd()->IsNewMailShown());
        m_main.shown.clear();

        wnd()->Detach();
        QVERIFY(addUnread(inbox));
        // The message must have left the queue before the window is attached again, or the empty
        // record would prove nothing.
        waitDelivered();
        QVERIFY(m_main.shown.isEmpty());
        wnd()->Attach();
        addUnread(GetMailFolderTree()->GetInboxFolderID());
        QTRY_COMPARE(m_main.shown, kOn);
    }

    void profileChangeListensToTheNewProfile()
    {
        CMail other;
        other.SetOfferAccountSetup(false);
        QVERIFY(other.Save("q"));
        QCOMPARE(MailDocComponent::LoadNewProfile("q"), int(OPR_OPEN));
        QVERIFY(wnd()->IsAttached());
        // Asked for again after the change, since the folder tree now has to be that of the new
        // profile.
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        // The new Inbox is empty, so this takes down the button the previous case left on.
        wnd()->OnEngineMessage(WM_ME_UNREAD_COUNT_CHANGED, 0, inbox);
        m_main.shown.clear();
        QVERIFY(addUnread(inbox));
        QTRY_COMPARE(m_main.shown, kOn);
    }
};

QTEST_MAIN(TestNewMailWnd)
#include "tst_newmailwnd.moc"
