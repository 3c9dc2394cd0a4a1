/*
 * Tests CMessageMgr together with the store, the folder tree and the records it hands out. Most
 * tests open a TStoreFixture, store a few made-up messages, call the manager, and check both its
 * return values and the notices that CRecorderWnd collected. Notices are queued, so a test has to
 * call Drain before it looks at a log, and after an operation on several messages it first calls
 * WaitForWorker. Other tests follow a message further: into files on disk, through drafts, replies
 * and filter rules, or out through the Outbox as the mail transport sees it.
 */
#include "StoreTestUtil.h"
#include "config/CMail.h"
#include "engine/store/BatchImport.h"
#include "maileng/CFilterRules.h"
#include "maileng/CPersonList.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <thread>

namespace {
// One message for several tests: encoded sender and subject, two To recipients, a Reply-To that
// differs from the sender, a date with a time zone, and an attachment whose name contains a path
// leading out of its folder. The lines end in CRLF, which the source checks compare byte for byte.
const char* kMultipart = "From: =?utf-8?q?J=C3=BCrgen?= <jurgen@example.org>\r\n"
                         "To: Me <me@example.org>, Bob <bob@example.org>\r\n"
                         "Cc: carol@example.org\r\n"
                         "Reply-To: list@example.org\r\n"
                         "Subject: =?utf-8?b?UmVwb3J0IMOE?=\r\n"
                         "Date: Wed, 3 Jan 2024 12:00:00 +0100\r\n"
                         "Message-ID: <report-1@example.org>\r\n"
                         "MIME-Version: 1.0\r\n"
                         "Content-Type: multipart/mixed; boundary=\"XX\"\r\n"
                         "\r\n"
                         "--XX\r\n"
                         "Content-Type: text/plain; charset=utf-8\r\n"
                         "\r\n"
                         "Quarterly numbers inside.\r\n"
                         "--XX\r\n"
                         "Content-Type: application/octet-stream\r\n"
                         "Content-Disposition: attachment; filename=\"../../etc/evil.bin\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n"
                         "\r\n"
                         "AAECAwQF\r\n"
                         "--XX--\r\n";

// A missing file gives an empty string, so a comparison with expected contents fails without a
// separate check that the file exists.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

class TestMessageMgr : public QObject
{
    Q_OBJECT

private slots:
    void recordAndSourceOfAReceivedMessage()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const FolderID inbox = fx.folders->GetInboxFolderID();
        const MessageID id = fx.Add(inbox, kMultipart);
        QVERIFY(id != INVALID_MESSAGE_ID);

        CMessageInfo* info = nullptr;
        QVERIFY(fx.messages->GetMessageInfo(inbox, id, info));
        // This form of GetMessageInfo hands the caller a record to delete; the other form, used
        // further down, returns an owning pointer.
        std::unique_ptr<CMessageInfo> own(info);
        QCOMPARE(info->GetMessageID(), id);
        QCOMPARE(info->GetFolderID(), inbox);
        QCOMPARE(info->GetState(), std::uint32_t(MS_ORDINARY));
        QVERIFY(info->GetUnread());
        QVERIFY(info->GetHasAttachments());
        // The record holds decoded UTF-8 text, while the raw source below keeps the encoded
        // header.
        QCOMPARE(std::string(info->GetSubject()), std::string("Report \xC3\x84"));
        QCOMPARE(std::string(info->GetSenderView().name), std::string("J\xC3\xBCrgen"));
        QCOMPARE(std::string(info->GetSenderView().address), std::string("jurgen@example.org"));
        QCOMPARE(info->GetRecipientCount(RL_TO), std::size_t(2));
        QCOMPARE(std::string(info->GetRecipient(RL_TO, 1).address), std::string("bob@example.org"));
        QCOMPARE(info->JoinedDisplayNames(RL_TO), std::string("Me; Bob"));
        // Carol is given as a bare address; without a name, Display falls back to the address.
        QCOMPARE(std::string(info->GetRecipient(RL_CC, 0).Display()), std::string("carol@example.org"));
        // 12:00 at +0100 is 11:00 UTC on 3 January 2024, which is 1704279600 seconds after the
        // epoch.
        QCOMPARE(info->GetHeaderDate(), MailDate(1704279600));
        // The test passed no date of receipt, yet the record has a usable one.
        QVERIFY(IsRealMailDate(info->GetReceivedDate()));
        QCOMPARE(info->GetSize(), std::uint32_t(std::strlen(kMultipart)));

        std::string raw;
        QVERIFY(fx.messages->GetRawMessage(inbox, id, raw));
        QCOMPARE(raw, std::string(kMultipart)); // byte-exact, CRLF kept
        // A copy of a record is independent of the original.
        CMessageInfo copy(*info);
        info->SetSubject("changed");
        QCOMPARE(std::string(copy.GetSubject()), std::string("Report \xC3\x84"));
    }

    void brokenMailIsKeptWhole()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const FolderID inbox = fx.folders->GetInboxFolderID();
        // The length is given explicitly because the first byte is zero, where a plain C string
        // would end.
        const std::string garbage("\x00\xFF\r\nno header at all\r\n\r\n\x80", 22);
        const MessageID id = fx.Add(inbox, garbage);
        QVERIFY(id != INVALID_MESSAGE_ID);
        std::string raw;
        QVERIFY(fx.messages->GetRawMessage(inbox, id, raw));
        QCOMPARE(raw, garbage);
        auto info = fx.messages->GetMessageInfo(inbox, id);
        QVERIFY(info);
        // Without a From line or a Date line the record says that it has neither; the message is
        // still accepted and listed.
        QVERIFY(!info->HasSender());
        QCOMPARE(info->GetHeaderDate(), NULL_MAIL_DATE);
    }

    void changesNotifyInOrder()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        const FolderID inbox = fx.folders->GetInboxFolderID(), trash = fx.folders->GetTrashFolderID();
        // If the folder cannot be created, the lambda gives INVALID_FOLDER_ID and registering
        // workList below is expected to fail.
        const FolderID work = [&] {
            const TFolderInfo* f = nullptr;
            return fx.folders->CreateNewFolder(fx.folders->GetRootFolderID(), "Work", &f) && f
                       ? f->id
                       : INVALID_FOLDER_ID;
        }();
        // One recorder for each folder plus one for the tree, so each log shows what a single
        // listener would see.
        CRecorderWnd inboxList, workList, trashList, tree;
        QVERIFY(m.AddNotificationWnd(inbox, &inboxList));
        QVERIFY(m.AddNotificationWnd(work, &workList));
        QVERIFY(m.AddNotificationWnd(trash, &trashList));
        // An unknown folder is refused; the registration of the same window for the Trash stays in
        // force, as its log shows later.
        QVERIFY(!m.AddNotificationWnd(0xABCDEF, &trashList));
        fx.folders->RegisterNotificationWnd(&tree);

        const MessageID a = fx.Add(inbox, MakeMail("x@example.org", "me@example.org", "a", "1"));
        MessageID moved = INVALID_MESSAGE_ID;
        QVERIFY(m.MoveMessage(inbox, a, work, moved));
        QCOMPARE(moved, a); // ids stay on a move
        QVERIFY(m.MarkMessage(work, a, false));
        QVERIFY(m.MarkMessage(work, a, false)); // no change: nothing notified
        MessageID copy = INVALID_MESSAGE_ID;
        QVERIFY(m.CopyMessage(work, a, inbox, copy));
        // A move keeps the id, but a copy is a second message and needs one of its own.
        QVERIFY(copy != a);
        QVERIFY(m.DeleteMessage(work, a));
        QVERIFY(m.DeleteMessage(trash, a)); // in the Trash: destroyed
        Drain();

        // Reduces a log to pairs of notice and message id, which is enough to compare the order.
        auto seq = [](const CRecorderWnd& w) {
            std::vector<std::pair<std::uint32_t, MessageID>> out;
            for (const auto& d : w.log)
                out.emplace_back(d.msg, d.message);
            return out;
        };
        using V = std::vector<std::pair<std::uint32_t, MessageID>>;
        // Message a arrives and is moved away, then the copy made in Work comes back here under
        // its new id.
        QCOMPARE(seq(inboxList),
                 (V{{WM_ME_MESSAGE_ADDED, a}, {WM_ME_MESSAGE_REMOVED, a}, {WM_ME_MESSAGE_ADDED, copy}}));
        QCOMPARE(
            seq(workList),
            (V{{WM_ME_MESSAGE_ADDED, a}, {WM_ME_MESSAGE_UNREAD_CHANGED, a}, {WM_ME_MESSAGE_REMOVED, a}}));
        // The unread notice carries the new state in wParam, and 0 means read.
        QCOMPARE(workList.log[1].wParam, std::uintptr_t(0));
        QCOMPARE(seq(trashList), (V{{WM_ME_MESSAGE_ADDED, a}, {WM_ME_MESSAGE_REMOVED, a}}));
        for (const auto& d : inboxList.log)
            QCOMPARE(d.folder, inbox);

        // Unread counts: Inbox 1 (added) -> 0 (moved) -> 0 (the copy is read); Work 1 -> 0.
        std::vector<std::pair<FolderID, std::uintptr_t>> counts;
        // The Trash has no entry: message a was already read when it got there, so the unread
        // count did not change. The same holds for the read copy in the Inbox.
        for (const auto& d : tree.log)
            if (d.msg == WM_ME_UNREAD_COUNT_CHANGED)
                counts.emplace_back(d.folder, d.wParam);
        QCOMPARE(counts, (std::vector<std::pair<FolderID, std::uintptr_t>>{
                             {inbox, 1}, {inbox, 0}, {work, 1}, {work, 0}}));

        // Leaving a folder drops what was queued for it and stops later notices.
        fx.Add(inbox, MakeMail("x@example.org", "me@example.org", "b", "2"));
        // The notice for message "b" is still in the queue at this point, as nothing has been
        // drained since it was added.
        QVERIFY(m.RemoveNotificationWnd(inbox, &inboxList));
        // The window is no longer registered, so a second removal reports failure.
        QVERIFY(!m.RemoveNotificationWnd(inbox, &inboxList));
        // Removes the entries of the first half of the test, so that an empty log after Drain
        // proves that nothing more arrived.
        inboxList.log.clear();
        Drain();
        QVERIFY(inboxList.log.empty());
    }

    void unknownIdsFail()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        const FolderID inbox = fx.folders->GetInboxFolderID();
        const MessageID real = fx.Add(inbox, MakeMail("x@example.org", "me@example.org", "a", "1"));
        // An id far above those a fresh store has given out for its few folders and messages.
        const FolderID badF = 0xABCDEF;
        const MessageID badM = 0xABCDEF;
        // Starts as a non-null value, so that the check below proves the failed call set it to
        // null. It is never followed.
        CMessageInfo* info = reinterpret_cast<CMessageInfo*>(1);
        QVERIFY(!m.GetMessageInfo(inbox, badM, info));
        QCOMPARE(info, nullptr);
        QVERIFY(!m.GetMessageInfo(badF, real)); // a message is named by its folder too
        // Starts at 0 and not at INVALID_MESSAGE_ID, so that the comparison shows the failed call
        // reset it.
        MessageID out = 0;
        QVERIFY(!m.MoveMessage(inbox, badM, fx.folders->GetTrashFolderID(), out));
        QCOMPARE(out, INVALID_MESSAGE_ID);
        QVERIFY(!m.CopyMessage(badF, real, inbox, out));
        QVERIFY(!m.DeleteMessage(inbox, badM));
        QVERIFY(!m.PermanentlyDeleteMessage(inbox, badM));
        QVERIFY(!m.JunkMessage(inbox, badM));
        QVERIFY(!m.MarkMessage(inbox, badM, true));
        std::string s;
        QVERIFY(!m.OpenMessage(inbox, badM, s));
        QVERIFY(s.empty());
        QVERIFY(!m.CloseMessage(inbox, badM));
        QVERIFY(m.GetMessageBody(inbox, badM, 2).empty());
        // The message exists here; the empty answer is due to the body kind 7 alone.
        QVERIFY(m.GetMessageBody(inbox, real, 7).empty());
        QCOMPARE(m.GetAttachmentCount(inbox, badM), 0u);
        QVERIFY(m.GetCompleteMessageSourceFile(inbox, badM).empty());
        QVERIFY(!m.SaveMessageAsText(inbox, badM, (fx.dir.path() + "/x.txt").toStdString()));
        CRecorderWnd wnd;
        // From here on wnd is handed to calls that must refuse at once. A refused call sends no
        // completion, so a window has to look at the return value before it waits for one.
        QVERIFY(!m.EnumerateMessagesInFolder(badF, &wnd));
        QVERIFY(!m.EnumerateAttachmentsInMessage(inbox, badM, &wnd));
        QVERIFY(!m.MoveMultipleMessages(badF, {real}, inbox, &wnd));
        // An empty list of messages counts as a failure, not as work that is done at once.
        QVERIFY(!m.DeleteMultipleMessages(inbox, {}, &wnd));
        QVERIFY(!m.CreateEmptyReplyInFolder(inbox, badM, fx.folders->GetDraftsFolderID(), false, out));
        QVERIFY(!m.CreateEmptyForwardInFolder(inbox, real, badF, out));
        QVERIFY(!m.AddMessageToFolder((fx.dir.path() + "/missing.eml").toStdString(), inbox, out));
        // A folder that does not exist is reported as empty and not as an error.
        QVERIFY(m.FolderIsEmpty(badF));
        Drain();
        QVERIFY(wnd.log.empty());
        // None of the refused calls has moved, copied or deleted the one real message.
        QCOMPARE(m.GetMessageIDs(inbox), std::vector<MessageID>{real});
    }

    // Folders are given by the short names that rules() looks up in its map. Rules about a single
    // folder leave "to" empty.
    void rules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("move inbox->work") << "move"
                                          << "inbox"
                                          << "work" << true;
        QTest::newRow("move into same folder") << "move"
                                               << "inbox"
                                               << "inbox" << false;
        QTest::newRow("move into root") << "move"
                                        << "inbox"
                                        << "root" << false;
        // The Outbox is closed to moves even for a draft by this rule, while statesFollowTheFolder
        // shows that MoveMessage on its own lets one in.
        QTest::newRow("move into outbox") << "move"
                                          << "drafts"
                                          << "outbox" << false;
        // The Outbox is restricted in one direction only: messages may be moved out of it again.
        QTest::newRow("move out of outbox") << "move"
                                            << "outbox"
                                            << "drafts" << true;
        QTest::newRow("move into unknown") << "move"
                                           << "inbox"
                                           << "unknown" << false;
        // Unlike the Outbox, the Trash accepts copies.
        QTest::newRow("copy inbox->trash") << "copy"
                                           << "inbox"
                                           << "trash" << true;
        QTest::newRow("copy into same folder") << "copy"
                                               << "work"
                                               << "work" << false;
        QTest::newRow("copy into outbox") << "copy"
                                          << "inbox"
                                          << "outbox" << false;
        QTest::newRow("junk in inbox") << "junk"
                                       << "inbox"
                                       << "" << true;
        QTest::newRow("junk in ordinary") << "junk"
                                          << "work"
                                          << "" << true;
        QTest::newRow("junk in trash") << "junk"
                                       << "trash"
                                       << "" << true;
        // Junking is refused where it makes no sense to blame the sender: in Junk itself and, in
        // the rows below, in Sent, Drafts and the root.
        QTest::newRow("junk in junk") << "junk"
                                      << "junk"
                                      << "" << false;
        QTest::newRow("junk in sent") << "junk"
                                      << "sent"
                                      << "" << false;
        QTest::newRow("junk in drafts") << "junk"
                                        << "drafts"
                                        << "" << false;
        QTest::newRow("junk in root") << "junk"
                                      << "root"
                                      << "" << false;
        QTest::newRow("permanent in trash") << "permanent"
                                            << "trash"
                                            << "" << true;
        // The folder "intrash" is made below the Trash, so the answer must depend on the folder's
        // ancestors and not just on its own id.
        QTest::newRow("permanent below trash") << "permanent"
                                               << "intrash"
                                               << "" << true;
        QTest::newRow("not permanent in inbox") << "permanent"
                                                << "inbox"
                                                << "" << false;
    }

    void rules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMailFolderTree& t = *fx.folders;
        const TFolderInfo* work = nullptr;
        const TFolderInfo* intrash = nullptr;
        // The two extra folders are made for every row, whether it uses them or not, so all names
        // in the map are valid.
        QVERIFY(t.CreateNewFolder(t.GetRootFolderID(), "work", &work));
        QVERIFY(t.CreateNewFolder(t.GetTrashFolderID(), "old", &intrash));
        // The map is read with at, which throws on a name it does not know, so a misspelt row
        // cannot quietly test the wrong folder.
        const std::map<QString, FolderID> ids{
            {"root", t.GetRootFolderID()},     {"inbox", t.GetInboxFolderID()},
            {"outbox", t.GetOutboxFolderID()}, {"trash", t.GetTrashFolderID()},
            {"drafts", t.GetDraftsFolderID()}, {"sent", t.GetSentFolderID()},
            {"junk", t.GetJunkFolderID()},     {"work", work->id},
            {"intrash", intrash->id},          {"unknown", 0xABCDEF}};
        CMessageMgr& m = *fx.messages;
        bool got = false;
        if (rule == "move")
            got = m.CanMoveMessagesIntoFolder(ids.at(from), ids.at(to));
        else if (rule == "copy")
            got = m.CanCopyMessagesIntoFolder(ids.at(from), ids.at(to));
        else if (rule == "junk")
            got = m.CanJunkMessagesInFolder(ids.at(from));
        else
            got = m.MessageDeletionWillBePermanent(ids.at(from));
        QCOMPARE(got, allowed);
    }

    void statesFollowTheFolder()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        const FolderID drafts = fx.folders->GetDraftsFolderID(), outbox = fx.folders->GetOutboxFolderID();
        // The record only supplies sender, recipients and subject; the state of the stored message
        // comes from the folder it is created in.
        CMessageInfo record;
        record.SetSender(TAddress{"Me", "me@example.org"});
        record.SetTo({TAddress{"Bob", "bob@example.org"}});
        record.SetSubject("Plans");
        MessageID draft = INVALID_MESSAGE_ID;
        QVERIFY(m.CreateDraftInFolder(record, "see you", {}, drafts, draft));
        QCOMPARE(m.GetMessageInfo(drafts, draft)->GetState(), std::uint32_t(MS_DRAFT));

        // A draft enters the Outbox only through MoveMessage, and starts waiting there.
        CRecorderWnd wnd;
        // The refusal comes back directly as the return value. It has to leave the draft in place,
        // because the single move that follows needs it there.
        QVERIFY(!m.MoveMultipleMessages(drafts, {draft}, outbox, &wnd));
        MessageID moved = INVALID_MESSAGE_ID;
        QVERIFY(m.MoveMessage(drafts, draft, outbox, moved));
        QCOMPARE(m.GetMessageInfo(outbox, moved)->GetState(), std::uint32_t(MS_WAITING));
        // Waiting messages are what the sending side picks up, so the moved draft has to appear
        // here at once.
        QCOMPARE(fx.store.OutboxWaiting(), std::vector<MessageID>{moved});

        // Locked while being sent: nothing may touch it.
        QVERIFY(fx.store.SetOutboxState(moved, MS_LOCKED));
        MessageID other = INVALID_MESSAGE_ID;
        // Moving, deleting and replacing would each take the message away while it is being sent,
        // so all four calls must fail.
        QVERIFY(!m.MoveMessage(outbox, moved, drafts, other));
        QVERIFY(!m.DeleteMessage(outbox, moved));
        QVERIFY(!m.PermanentlyDeleteMessage(outbox, moved));
        QVERIFY(!m.ReplaceDraftInFolder(record, "x", {}, outbox, moved, other));
        // The lock has to be lifted first, or the move back to Drafts would be refused like the
        // one before.
        QVERIFY(fx.store.SetOutboxState(moved, MS_WAITING));
        // Leaving the Outbox it stops waiting.
        QVERIFY(m.MoveMessage(outbox, moved, drafts, other));
        QCOMPARE(m.GetMessageInfo(drafts, other)->GetState(), std::uint32_t(MS_DRAFT));
        // Created directly in the Outbox (a new window's Send) it waits at once.
        MessageID sent = INVALID_MESSAGE_ID;
        QVERIFY(m.CreateDraftInFolder(record, "now", {}, outbox, sent));
        QCOMPARE(m.GetMessageInfo(outbox, sent)->GetState(), std::uint32_t(MS_WAITING));
    }

    // Each row names an operation and the completion notice that must come at its end.
    void multiMessageOperations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<std::uint32_t>("done");
        QTest::newRow("move") << "move" << WM_ME_MOVE_MESSAGES_DONE;
        QTest::newRow("copy") << "copy" << WM_ME_COPY_MESSAGES_DONE;
        QTest::newRow("delete") << "delete" << WM_ME_DELETE_MESSAGES_DONE;
        QTest::newRow("junk") << "junk" << WM_ME_JUNK_MESSAGES_DONE;
        QTest::newRow("mark") << "mark" << WM_ME_MARK_MESSAGES_DONE;
        // Emptying the Trash ends with the same notice as marking messages, so the notice alone
        // does not tell which of the two has finished.
        QTest::newRow("empty trash") << "empty" << WM_ME_MARK_MESSAGES_DONE;
    }

    void multiMessageOperations()
    {
        QFETCH(QString, op);
        QFETCH(std::uint32_t, done);
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        // Junking enters the senders here, so the manager needs an open list before it starts. The
        // other operations do not look at it in this test.
        CPersonList blocked(PLK_BLOCKED_SENDERS);
        QVERIFY(blocked.Open((fx.dir.path() + "/blocked.db").toStdString()));
        m.SetBlockedSenders(&blocked);
        const FolderID inbox = fx.folders->GetInboxFolderID(), trash = fx.folders->GetTrashFolderID();
        const FolderID junk = fx.folders->GetJunkFolderID();
        // EmptyTrash takes no message ids and works on the Trash, so its messages have to start
        // there.
        const FolderID from = op == "empty" ? trash : inbox;
        std::vector<MessageID> ids;
        ids.reserve(3);
        for (int i = 0; i < 3; ++i)
            ids.push_back(fx.Add(from, MakeMail("Spam <spam" + std::to_string(i) + "@example.net>",
                                                "me@example.org", "s" + std::to_string(i), "b")));
        // A fourth message that is not in ids; it shows that an operation keeps to the messages it
        // was given. Only emptying the Trash takes it as well.
        const MessageID untouched = fx.Add(from, MakeMail("x@example.org", "me@example.org", "keep", "k"));
        // A sub-folder gives the emptying something to remove besides the messages.
        if (op == "empty") {
            const TFolderInfo* sub = nullptr;
            QVERIFY(fx.folders->CreateNewFolder(trash, "old", &sub));
        }
        CRecorderWnd list, completion;
        // Registered after the messages were added, so the log does not begin with their arrival.
        QVERIFY(m.AddNotificationWnd(from, &list));
        Drain();

        bool started = false;
        if (op == "move")
            started = m.MoveMultipleMessages(inbox, ids, junk, &completion);
        else if (op == "copy")
            started = m.CopyMultipleMessages(inbox, ids, junk, &completion);
        else if (op == "delete")
            started = m.DeleteMultipleMessages(inbox, ids, &completion);
        else if (op == "junk")
            started = m.JunkMultipleMessages(inbox, ids, &completion);
        else if (op == "mark")
            started = m.MarkMultipleMessages(inbox, ids, false, &completion);
        else
            started = m.EmptyTrash(&completion);
        // True only means that the work was accepted. Whether it succeeded comes later, in wParam
        // of the completion notice.
        QVERIFY(started);
        // The worker has to be finished before the queue is drained; otherwise Drain could run too
        // early and miss the completion.
        m.WaitForWorker();
        Drain();

        QCOMPARE(completion.log.size(), std::size_t(1));
        QCOMPARE(completion.log[0].msg, done);
        // A wParam of 1 reports success.
        QCOMPARE(completion.log[0].wParam, std::uintptr_t(1));
        std::vector<MessageID> left = m.GetMessageIDs(from);
        // Copying and marking leave the folder's contents alone, so the three messages and the
        // untouched one are still there.
        if (op == "copy" || op == "mark")
            QCOMPARE(left.size(), std::size_t(4));
        else if (op == "empty")
            QVERIFY(m.TrashIsEmpty());
        else
            QCOMPARE(left, std::vector<MessageID>{untouched});
        if (op == "junk") {
            // The ids and their order are the same in Junk, because junking moves the messages and
            // a move keeps the id.
            QCOMPARE(m.GetMessageIDs(junk), ids);
            QVERIFY(blocked.IsBlocked("spam1@example.net"));
            QVERIFY(!blocked.IsBlocked("x@example.org"));
        }
        // Three of the four messages were marked read, so one unread message is left.
        if (op == "mark")
            QCOMPARE(fx.folders->GetUnreadMessageCount(inbox), 1u);
        // The list heard of every change before the completion arrived.
        if (op != "copy")
            QVERIFY(list.log.size() >= 3);
    }

    void completionIsNotPostedToADestroyedWindow()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        const FolderID inbox = fx.folders->GetInboxFolderID();
        const MessageID id = fx.Add(inbox, MakeMail("x@example.org", "me@example.org", "a", "1"));
        {
            auto wnd = std::make_unique<CRecorderWnd>();
            // The worker is handed a plain pointer to a window that is destroyed at the end of
            // this block.
            QVERIFY(m.MarkMultipleMessages(inbox, {id}, false, wnd.get()));
        } // gone before the worker finishes (or at least before delivery)
        m.WaitForWorker();
        Drain(); // would touch freed memory under ASan if anything were delivered
        // The loss of the window cancels only the notice; the message has still been marked.
        QCOMPARE(fx.folders->GetUnreadMessageCount(inbox), 0u);
    }

    void cleanInboxMovesOldReadMail()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        const FolderID inbox = fx.folders->GetInboxFolderID(), trash = fx.folders->GetTrashFolderID();
        // The store counts dates in seconds since the epoch, so ages are built by subtracting days
        // of 86400 seconds from the present.
        const MailDate now = QDateTime::currentSecsSinceEpoch();
        // Passes the date of receipt and the unread state explicitly, since by default a new
        // message would be recent and unread.
        auto add = [&](MailDate received, bool unread) {
            MessageID id = INVALID_MESSAGE_ID;
            if (!m.AddRawMessageToFolder(
                    MakeMail("x@example.org", "me@example.org", "m", std::to_string(received)), inbox, id,
                    received, unread))
                return INVALID_MESSAGE_ID; // the checks of the ids below fail then
            return id;
        };
        const MessageID oldRead = add(now - 40L * 86400, false);
        const MessageID oldUnread = add(now - 40L * 86400, true);
        const MessageID newRead = add(now - 5L * 86400, false);
        // A negative age is refused instead of being read as a date in the future.
        QVERIFY(!m.CleanInbox(-1));
        // Of the two messages that are 40 days old only the read one goes to the Trash; the read
        // one of 5 days is below the limit of 30.
        QVERIFY(m.CleanInbox(30));
        QCOMPARE(m.GetMessageIDs(inbox), (std::vector<MessageID>{oldUnread, newRead}));
        QCOMPARE(m.GetMessageIDs(trash), std::vector<MessageID>{oldRead});
        // With an age of 0 days the remaining read message goes as well. Unread mail stays at any
        // age.
        QVERIFY(m.CleanInbox(0));
        QCOMPARE(m.GetMessageIDs(inbox), std::vector<MessageID>{oldUnread});
    }

    // The message list's read: every message once with what its order needs, a large folder in
    // parts of ascending ids read at once, a small one (with its To lists) in one.
    void listRowsGiveEveryMessageOnce()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const FolderID inbox = fx.folders->GetInboxFolderID(), sent = fx.folders->GetSentFolderID();
        // Put in before the big import and marked as read; it serves the second half of the test,
        // where the To list is wanted.
        const MessageID out =
            fx.Add(sent, MakeMail("me@example.org", "Ann <a@x.org>, b@x.org", "out", "b"), false);
        // The manager and the folder tree work on the store, so they go before it is closed. It is
        // closed because the batch import opens the same folder itself.
        fx.messages.reset();
        fx.folders.reset();
        fx.store.Close();
        // The size from which the store reads in parts.
        const std::size_t n = 50000;
        {
            // Lives in a block of its own, so that the importer is gone before the fixture opens
            // the store again.
            CBatchImport batch;
            std::string error;
            QVERIFY2(batch.Open(fx.dir.path().toStdString(), inbox, error), error.c_str());
            // Each property follows from the number i: one of ten senders, a date i seconds after
            // the first, and unread when i is even. The checks below can therefore work out what
            // every row must hold.
            for (std::size_t i = 0; i < n; ++i)
                batch.Add(MakeMail("Sender " + std::to_string(i % 10) + " <s@x.org>", "me@example.org",
                                   "subject " + std::to_string(i), "b"),
                          1700000000 + static_cast<MailDate>(i), i % 2 == 0, "m");
            QCOMPARE(batch.Finish().imported, std::uint64_t(n));
        }
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;

        // Parts are read at the same time, so the row callback may run on several threads at once
        // and needs the lock around the shared vectors.
        std::mutex lock;
        std::size_t parts = 0, starts = 0;
        std::vector<std::vector<TListRow>> got;
        std::vector<std::vector<std::string>> subjects;
        TListRowReader reader;
        // Called once before the rows with the number of parts, so the vectors get their full size
        // here and the row callback only has to index them.
        reader.start = [&](std::size_t p) {
            ++starts;
            parts = p;
            got.assign(p, {});
            subjects.assign(p, {});
        };
        reader.row = [&](std::size_t part, const TListRow& row) {
            std::lock_guard<std::mutex> lk(lock);
            // The texts of a row are not relied on after the callback returns. The kept copy drops
            // them, and the subject is saved as a string of its own.
            TListRow copy = row;
            copy.subject = {};
            copy.sender = {};
            got[part].push_back(copy);
            subjects[part].emplace_back(row.subject);
        };
        QVERIFY(m.ReadListRows(inbox, false, reader));
        QCOMPARE(starts, std::size_t(1));
        // With a single processor the number of parts is not checked, as reading at once would
        // gain nothing there.
        if (std::thread::hardware_concurrency() > 1)
            QVERIFY(parts > 1);
        // Appending the parts in their order must give one ascending list, although they may have
        // been filled in any order in time.
        std::vector<MessageID> ids;
        for (std::size_t p = 0; p < parts; ++p)
            for (std::size_t i = 0; i < got[p].size(); ++i) {
                const TListRow& r = got[p][i];
                ids.push_back(r.id);
                // Rows in import order: the subject tells which message it is.
                const std::size_t k = ids.size() - 1;
                QCOMPARE(subjects[p][i], "subject " + std::to_string(k));
                QCOMPARE(r.received, MailDate(1700000000 + static_cast<MailDate>(k)));
                QCOMPARE(r.unread, k % 2 == 0);
                // The call passed false for the To lists, so they stay empty even though each
                // message has a recipient.
                QVERIFY(r.hasSender && r.to.empty());
            }
        QCOMPARE(ids, m.GetMessageIDs(inbox));

        TListRow outgoing;
        std::string to;
        // The second read reuses the reader with new callbacks. They need no lock, because a small
        // folder comes in one part.
        reader.start = [&](std::size_t p) { parts = p; };
        reader.row = [&](std::size_t, const TListRow& row) {
            outgoing = row;
            // Collected during the callback, while the addresses of the row can still be read. Ann
            // shows by name, the other recipient by address.
            for (const TAddressView& a : row.to)
                to += std::string(a.Display()) + ";";
        };
        QVERIFY(m.ReadListRows(sent, true, reader));
        QCOMPARE(parts, std::size_t(1));
        QCOMPARE(outgoing.id, out);
        QCOMPARE(to, std::string("Ann;b@x.org;"));
        QVERIFY(!outgoing.unread);

        // A value that no read here would give: if it is still 99 afterwards, start was not called
        // for the unknown folder.
        parts = 99;
        QVERIFY(!m.ReadListRows(INVALID_FOLDER_ID - 1, false, reader));
        QCOMPARE(parts, std::size_t(99));
    }

    void enumerationGivesEveryMessageThenDone()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        const FolderID inbox = fx.folders->GetInboxFolderID();
        std::vector<MessageID> ids;
        ids.reserve(5);
        for (int i = 0; i < 5; ++i)
            ids.push_back(
                fx.Add(inbox, MakeMail("x@example.org", "me@example.org", "n" + std::to_string(i), "b")));
        CRecorderWnd list;
        // The list is only the target of this one enumeration and is not registered for the
        // folder, so the marking that follows adds no entry to its log.
        QVERIFY(m.EnumerateMessagesInFolder(inbox, &list));
        // A change between enumeration and fetch must not serve a stale snapshot.
        QVERIFY(m.MarkMessage(inbox, ids[2], false));
        Drain();
        // Five messages and the closing notice; more would mean a message given twice.
        QCOMPARE(list.log.size(), ids.size() + 1);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            QCOMPARE(list.log[i].msg, WM_ME_MESSAGE_ENUMERATED);
            // The notice carries just the id, and the record is fetched separately, which is why
            // it can show a change made in between.
            const MessageID id = static_cast<MessageID>(list.log[i].lParam);
            QCOMPARE(id, ids[i]);
            auto info = m.GetMessageInfo(inbox, id);
            QVERIFY(info);
            // Only the message with index 2 was marked read after the enumeration had been
            // started.
            QCOMPARE(info->GetUnread(), i != 2);
        }
        QCOMPARE(list.log.back().msg, WM_ME_MESSAGE_ENUM_DONE);
    }

    void openBodyFilesAndClose()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        const FolderID inbox = fx.folders->GetInboxFolderID();
        const MessageID id = fx.Add(inbox, kMultipart);
        std::string path, again;
        // Opening writes the body to a file and gives its path, as a viewer needs it.
        QVERIFY(m.OpenMessage(inbox, id, path));
        QVERIFY(QFileInfo::exists(QString::fromStdString(path)));
        QVERIFY(Slurp(path).find("Quarterly numbers") != std::string::npos);
        QCOMPARE(m.GetMessageBodyType(inbox, id), 0u);
        // The second open gives the same file and adds one to the number of closes that are
        // needed.
        QVERIFY(m.OpenMessage(inbox, id, again)); // opens nest
        QCOMPARE(again, path);
        // The source file is a second file for the same open message. It is not closed by itself
        // but disappears together with the body file.
        const std::string source = m.GetCompleteMessageSourceFile(inbox, id);
        QCOMPARE(Slurp(source), std::string(kMultipart));
        // Two opens need two closes: after the first the body file must still exist, after the
        // second both files are gone.
        QVERIFY(m.CloseMessage(inbox, id));
        QVERIFY(QFileInfo::exists(QString::fromStdString(path)));
        QVERIFY(m.CloseMessage(inbox, id));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(source)));
        // With no open left, a further close reports failure.
        QVERIFY(!m.CloseMessage(inbox, id));

        // Closing works also after the message was deleted while open.
        QVERIFY(m.OpenMessage(inbox, id, path));
        // Closing cannot rely on finding the message in the store any more, yet it still has to
        // remove the file.
        QVERIFY(m.PermanentlyDeleteMessage(inbox, id));
        QVERIFY(m.CloseMessage(inbox, id));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
    }

    void attachmentsAreSavedOnlyWhereAsked()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        const FolderID inbox = fx.folders->GetInboxFolderID();
        const MessageID id = fx.Add(inbox, kMultipart);
        QCOMPARE(m.GetAttachmentCount(inbox, id), 1u);
        CRecorderWnd wnd;
        QVERIFY(m.EnumerateAttachmentsInMessage(inbox, id, &wnd));
        Drain();
        // One notice for each attachment and one at the end, the same pattern as for the messages
        // of a folder.
        QCOMPARE(wnd.Messages(),
                 (std::vector<std::uint32_t>{WM_ME_ATTACHMENT_ENUMERATED, WM_ME_ATTACHMENT_ENUM_DONE}));
        // The recorder keeps the attachment record that came with the notice; this is a reference
        // to it, so wnd has to outlive it.
        const CAttachmentInfo& a = *wnd.attachments.at(0);
        QCOMPARE(a.GetFileName(), std::string("evil.bin")); // path parts stripped
        // The size is that of the decoded data: eight base64 characters without padding stand for
        // six bytes.
        QCOMPARE(a.GetSize(), std::uint64_t(6));

        const std::string target = (fx.dir.path() + "/saved.bin").toStdString();
        // The second argument permits overwriting. It makes no difference here, as the file does
        // not exist yet, but the next call with false meets the file made by this one.
        QVERIFY(a.SaveAttachmentToFile(target, true, m));
        // The expected text has an explicit length, because its first byte is zero.
        QCOMPARE(Slurp(target), std::string("\x00\x01\x02\x03\x04\x05", 6));
        QVERIFY(!a.SaveAttachmentToFile(target, false, m)); // no overwrite asked: refused

        std::string file, dir;
        QVERIFY(a.SaveAttachmentToTempFile(file, dir, m));
        // The file lies directly in the folder that is returned with it, under the attachment's
        // own name with the path removed.
        QCOMPARE(QFileInfo(QString::fromStdString(file)).absolutePath(), QString::fromStdString(dir));
        QCOMPARE(QFileInfo(QString::fromStdString(file)).fileName(), QString("evil.bin"));
        // The folder can be read by its owner only, so other users of the machine cannot list or
        // open what is in it.
        QCOMPARE(QFile(QString::fromStdString(dir)).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        // The folder's path is handed to the caller for this purpose: the test removes it with the
        // file inside.
        std::filesystem::remove_all(dir);

        std::string data;
        QVERIFY(a.CreateBINAttachmentData(data, m));
        QCOMPARE(data.size(), std::size_t(6));
    }

    void saveAsTextAndFind()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        const FolderID inbox = fx.folders->GetInboxFolderID();
        const MessageID a = fx.Add(inbox, kMultipart);
        // Message b has quotes in its subject and the word "Pizza" only in its body, so a hit
        // tells which part was searched and how the quotes were treated.
        const MessageID b =
            fx.Add(inbox, MakeMail("x@example.org", "me@example.org", "Lunch \"today\"", "Pizza at noon"));
        const std::string txt = (fx.dir.path() + "/m.txt").toStdString();
        QVERIFY(m.SaveMessageAsText(inbox, a, txt));
        const std::string text = Slurp(txt);
        // The text file holds the header lines as well as the body.
        QVERIFY(text.find("Subject:") != std::string::npos);
        QVERIFY(text.find("Quarterly numbers inside.") != std::string::npos);

        QCOMPARE(m.FindMessagesInFolder(inbox, "QUARTERLY"), std::vector<MessageID>{a}); // body, any case
        QCOMPARE(m.FindMessagesInFolder(inbox, "report"), std::vector<MessageID>{a});    // subject
        QCOMPARE(m.FindMessagesInFolder(inbox, "\"today\""), std::vector<MessageID>{b}); // quotes are text
        QCOMPARE(m.FindMessagesInFolder(inbox, "A"), (std::vector<MessageID>{a, b}));    // short text
        // Neither message contains a percent sign. Taken as a LIKE wildcard it would have matched
        // both.
        QCOMPARE(m.FindMessagesInFolder(inbox, "%"), std::vector<MessageID>{}); // LIKE signs are text
        QVERIFY(m.FindMessagesInFolder(inbox, "absent words").empty());
        QVERIFY(m.MessageContainsText(inbox, b, "pizza"));
        QVERIFY(!m.MessageContainsText(inbox, a, "pizza"));
        // An empty search text counts as not contained, although the empty string is formally part
        // of every text.
        QVERIFY(!m.MessageContainsText(inbox, a, ""));
        // A copy is found in its new folder; a destroyed message no more.
        MessageID copy = INVALID_MESSAGE_ID;
        QVERIFY(m.CopyMessage(inbox, b, fx.folders->GetJunkFolderID(), copy));
        QCOMPARE(m.FindMessagesInFolder(fx.folders->GetJunkFolderID(), "pizza"),
                 std::vector<MessageID>{copy});
        // Destroys only the original in the Inbox; the copy in Junk is a message of its own.
        QVERIFY(m.PermanentlyDeleteMessage(inbox, b));
        QVERIFY(m.FindMessagesInFolder(inbox, "pizza").empty());
    }

    void attachedFilesAreTypedByTheSharedMimeDatabase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("tiff") << "scan.tiff"
                              << "image/tiff";
        QTest::newRow("log") << "build.log"
                             << "text/x-log";
        QTest::newRow("7z") << "backup.7z"
                            << "application/x-7z-compressed";
        QTest::newRow("heic") << "photo.heic"
                              << "image/heif";
        // The extension is compared without regard to case.
        QTest::newRow("upper case") << "NOTES.TXT"
                                    << "text/plain";
        // A name that gives no answer leads to the general type for arbitrary bytes.
        QTest::newRow("unknown extension") << "data.qqqzzz"
                                           << "application/octet-stream";
        QTest::newRow("no extension") << "unnamed"
                                      << "application/octet-stream";
    }
    void attachedFilesAreTypedByTheSharedMimeDatabase()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const std::string file = (fx.dir.path() + "/" + name).toStdString();
        // Every row gets the same few words as contents. The image and archive types can therefore
        // come only from the name, and the last two rows show that the readable contents are not
        // used as a hint either.
        std::ofstream(file, std::ios::binary) << "some bytes";
        CNewAttachmentInfo att(file);
        QCOMPARE(QString::fromStdString(att.GetMimeType()), type);
        // The stored message says the same.
        CMessageInfo record;
        record.SetTo({TAddress{"", "bob@example.org"}});
        MessageID id = INVALID_MESSAGE_ID;
        const FolderID drafts = fx.folders->GetDraftsFolderID();
        // Goes the whole way round: the type is written into the stored message and read back from
        // it by GetAttachments.
        QVERIFY(fx.messages->CreateDraftInFolder(record, "x", {&att}, drafts, id));
        const std::vector<CAttachmentInfo> stored = fx.messages->GetAttachments(drafts, id);
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(stored[0].GetMimeType()), type);
    }

    void draftsRepliesAndForwards()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        // The profile tells the manager who "me" is. Replies take their sender from it.
        CMail mail;
        mail.SetName("me@example.org");
        mail.SetSendName("Me");
        m.SetProfile(&mail);
        const FolderID inbox = fx.folders->GetInboxFolderID(), drafts = fx.folders->GetDraftsFolderID();

        const std::string file = (fx.dir.path() + "/notes.txt").toStdString();
        {
            // The stream is closed at the end of this block, so the file is complete when its size
            // is taken below.
            std::ofstream(file, std::ios::binary) << "attached text";
        }
        CNewAttachmentInfo att(file);
        QCOMPARE(att.GetFileName(), std::string("notes.txt"));
        QCOMPARE(att.GetMimeType(), std::string("text/plain"));
        // The 13 characters of "attached text".
        QCOMPARE(att.GetSize(), std::uint64_t(13));
        CMessageInfo record;
        record.SetSender(TAddress{"Me", "me@example.org"});
        record.SetTo({TAddress{"Bob", "bob@example.org"}});
        record.SetSubject("Notes");
        MessageID draft = INVALID_MESSAGE_ID;
        // The attachment is handed over as a pointer to an object that describes a file on disk;
        // the replacement below passes one that describes a part of a stored message, through the
        // same parameter.
        QVERIFY(m.CreateDraftInFolder(record, "Body text", {&att}, drafts, draft));
        QCOMPARE(m.GetAttachmentCount(drafts, draft), 1u);
        QVERIFY(m.GetMessageBody(drafts, draft, 2).find("Body text") != std::string::npos);

        // Replacing keeps the stored attachment when it is handed back, and gives a new id.
        const std::vector<CAttachmentInfo> stored = m.GetAttachments(drafts, draft);
        // A copy that may be changed, since the vector is const and the call takes plain pointers.
        CAttachmentInfo keep = stored.at(0);
        record.SetSubject("Notes v2");
        MessageID replaced = INVALID_MESSAGE_ID;
        // The kept attachment is part of the very draft that is being replaced, so its data has to
        // get into the new message before the old one is gone.
        QVERIFY(m.ReplaceDraftInFolder(record, "Body two", {&keep}, drafts, draft, replaced));
        QVERIFY(replaced != draft);
        // The old id is no longer valid. Whoever holds a draft has to go on with the new one.
        QVERIFY(!m.GetMessageInfo(drafts, draft));
        QCOMPARE(std::string(m.GetMessageInfo(drafts, replaced)->GetSubject()), std::string("Notes v2"));
        std::string data;
        QVERIFY(m.GetAttachmentData(drafts, replaced, 0, data));
        QCOMPARE(data, std::string("attached text"));

        const MessageID original = fx.Add(inbox, kMultipart);
        MessageID reply = INVALID_MESSAGE_ID;
        QVERIFY(m.CreateEmptyReplyInFolder(inbox, original, drafts, true, reply));
        auto r = m.GetMessageInfo(drafts, reply);
        QCOMPARE(r->GetState(), std::uint32_t(MS_DRAFT));
        QVERIFY(std::string(r->GetSubject()).rfind("Re: ", 0) == 0);
        QCOMPARE(std::string(r->GetRecipient(RL_TO, 0).address), std::string("list@example.org")); // Reply-To
        for (const TAddress& a : r->GetTo())
            QVERIFY(a.address != "me@example.org");
        // The sender is the address of the profile, not anything taken from the original message.
        QCOMPARE(std::string(r->GetSenderView().address), std::string("me@example.org"));

        MessageID fwd = INVALID_MESSAGE_ID;
        QVERIFY(m.CreateEmptyForwardInFolder(inbox, original, drafts, fwd));
        // A forward carries the attachment of the original along.
        QCOMPARE(m.GetAttachmentCount(drafts, fwd), 1u);
        QVERIFY(std::string(m.GetMessageInfo(drafts, fwd)->GetSubject()).rfind("Fw: ", 0) == 0);

        MessageID preset = INVALID_MESSAGE_ID;
        QVERIFY(m.CreateDraftMessageInFolder(drafts, "from a mailto link", preset));
        QVERIFY(m.GetMessageBody(drafts, preset, 2).find("from a mailto link") != std::string::npos);
        // The root holds folders only, so no draft can be created in it.
        QVERIFY(!m.CreateDraftMessageInFolder(fx.folders->GetRootFolderID(), "x", preset));
    }

    void receivedMailGoesThroughBlockedSendersAndRules()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMessageMgr& m = *fx.messages;
        CMail mail;
        mail.SetName("me@example.org");
        m.SetProfile(&mail);
        CPersonList blocked(PLK_BLOCKED_SENDERS);
        QVERIFY(blocked.Open((fx.dir.path() + "/blocked.db").toStdString()));
        PersonID pid = INVALID_PERSON_ID;
        // Added in lower case, while the message below writes the address with capitals.
        QVERIFY(blocked.AddPerson("Pest", "pest@example.net", pid));
        m.SetBlockedSenders(&blocked);
        const TFolderInfo* news = nullptr;
        QVERIFY(fx.folders->CreateNewFolder(fx.folders->GetRootFolderID(), "News", &news));
        CFilterRules rules;
        QVERIFY(rules.Open((fx.dir.path() + "/filters.db").toStdString()));
        CFilterRule toNews;
        toNews.SetRuleName("news");
        // The condition also fits the message of the blocked sender, so its place shows which of
        // the two checks comes first.
        toNews.AddCondition(CFilterCondition(FT_USER, FF_SUBJECT, FC_CONTAINS, "digest"));
        toNews.SetAction(CFilterAction(FA_MOVE, news->id, ""));
        CFilterRule forward;
        forward.SetRuleName("forward");
        // With this off, the rules after the forwarding one still run for the same message.
        forward.SetStopIfActionTaken(false);
        forward.AddCondition(CFilterCondition(FT_USER, FF_SUBJECT, FC_CONTAINS, "urgent"));
        // A name with a comma in it is one recipient.
        forward.SetAction(CFilterAction(FA_FORWARD, INVALID_FOLDER_ID,
                                        "\"Doe, Jane\" <boss@example.org>; deputy@example.org"));
        // Rules are changed by editing a copy and saving it back. Clearing it first drops whatever
        // rules a new file starts with, so only the two added here take part.
        CFilterRules edited(rules);
        edited.ClearRules();
        edited.AddRule(forward);
        edited.AddRule(toNews);
        QVERIFY(rules.SaveRules(edited));
        m.SetFilterRules(&rules);

        // Hands the manager a path, as the receiving side does. The same file is overwritten for
        // each message, so MessageReceived must be done with it when it returns.
        auto receive = [&](const std::string& raw) {
            const std::string path = (fx.dir.path() + "/in.eml").toStdString();
            std::ofstream(path, std::ios::binary | std::ios::trunc) << raw;
            return m.MessageReceived(path);
        };
        // Blocked by address although the case differs, and put into Junk although its subject
        // fits the rule for News.
        QVERIFY(receive(MakeMail("Pest <PEST@example.net>", "me@example.org", "weekly digest", "x")));
        QVERIFY(receive(MakeMail("friend@example.org", "me@example.org", "weekly digest", "y")));
        // Forwarding sends a copy on and leaves the message itself in the Inbox.
        QVERIFY(receive(MakeMail("friend@example.org", "me@example.org", "urgent: call", "z")));
        // Fits the forwarding rule too, but says in its header that a program sent it. Forwarding
        // such mail could set two automatic systems answering each other.
        QVERIFY(receive(MakeMail("robot@example.org", "me@example.org", "urgent: auto", "w",
                                 "Auto-Submitted: auto-replied\r\n")));
        QVERIFY(!m.MessageReceived((fx.dir.path() + "/missing.eml").toStdString()));

        QCOMPARE(m.GetMessageIDs(fx.folders->GetJunkFolderID()).size(),
                 std::size_t(1)); // blocked: no rule ran
        QCOMPARE(m.GetMessageIDs(news->id).size(), std::size_t(1));
        // Of the four messages one went to Junk and one to News, which leaves the two urgent ones.
        QCOMPARE(m.GetMessageIDs(fx.folders->GetInboxFolderID()).size(), std::size_t(2));
        // One forward queued (the automatic message is not answered).
        const std::vector<MessageID> out = fx.store.OutboxWaiting();
        QCOMPARE(out.size(), std::size_t(1));
        ICommStore::Outgoing og;
        QVERIFY(fx.store.LoadOutgoing(out[0], og));
        // The two entries are separated by the semicolon; the comma inside the quoted name splits
        // nothing, and only the bare addresses are kept for sending.
        QCOMPARE(og.recipients, (std::vector<std::string>{"boss@example.org", "deputy@example.org"}));
    }

    void commStoreKeepsUidlsAndSendsTheOutbox()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        // The calls go through the ICommStore interface, so they exercise just what the mail
        // transport can reach.
        ICommStore& comm = fx.store;
        FolderID f = INVALID_FOLDER_ID;
        MessageID id = INVALID_MESSAGE_ID;
        QVERIFY(
            comm.AddReceived("acct", "u1", MakeMail("x@example.org", "me@example.org", "one", "1"), f, id));
        QCOMPARE(f, fx.folders->GetInboxFolderID());
        QVERIFY(id != INVALID_MESSAGE_ID);
        // The same UIDL again stores nothing (a re-run after a crash must not duplicate).
        MessageID again = 7;
        // Reports success, since the message is already there, but gives INVALID_MESSAGE_ID. The
        // variable held 7 before, so the reset is visible.
        QVERIFY(comm.AddReceived("acct", "u1", MakeMail("x@example.org", "me@example.org", "one", "1"), f,
                                 again));
        QCOMPARE(again, INVALID_MESSAGE_ID);
        QVERIFY(
            comm.AddReceived("acct", "u2", MakeMail("x@example.org", "me@example.org", "two", "2"), f, id));
        // The UIDL "u1" is known for "acct" only. For another account it names a different
        // message, which has to be stored.
        QVERIFY(comm.AddReceived("other", "u1", MakeMail("x@example.org", "me@example.org", "three", "3"), f,
                                 id));
        // Four calls have stored three messages, because one of them was the repetition.
        QCOMPARE(fx.messages->GetMessageIDs(f).size(), std::size_t(3));
        QCOMPARE(UidlsOf(comm.KnownUidls("acct")), (std::unordered_set<std::string>{"u1", "u2"}));
        // Given the UIDLs still to be kept, this forgets "u1" for this account and leaves the "u1"
        // of the other one alone.
        comm.ForgetUidlsNotIn("acct", {"u2"});
        QCOMPARE(UidlsOf(comm.KnownUidls("acct")), std::unordered_set<std::string>{"u2"});
        QCOMPARE(UidlsOf(comm.KnownUidls("other")), std::unordered_set<std::string>{"u1"});

        // Outbox: waiting, locked, error, sent.
        CMessageInfo record;
        record.SetSender(TAddress{"Me", "me@example.org"});
        record.SetTo({TAddress{"Bob", "bob@example.org"}});
        record.SetCc({TAddress{"", "cc@example.org"}});
        // A blind recipient has to be among the delivery addresses, or the message would not reach
        // it.
        record.SetBcc({TAddress{"", "hidden@example.org"}});
        MessageID out = INVALID_MESSAGE_ID;
        const FolderID outbox = fx.folders->GetOutboxFolderID();
        QVERIFY(fx.messages->CreateDraftInFolder(record, "hi", {}, outbox, out));
        CRecorderWnd outList, sentList;
        // Registered after the message was created, so the log starts with the first change of
        // state.
        QVERIFY(fx.messages->AddNotificationWnd(outbox, &outList));
        QVERIFY(fx.messages->AddNotificationWnd(fx.folders->GetSentFolderID(), &sentList));
        ICommStore::Outgoing og;
        QVERIFY(comm.LoadOutgoing(out, og));
        QCOMPARE(og.recipients,
                 (std::vector<std::string>{"bob@example.org", "cc@example.org", "hidden@example.org"}));
        QVERIFY(comm.SetOutboxState(out, MS_LOCKED));
        QVERIFY(comm.RecordSendError(out, "550 no such user"));
        QCOMPARE(std::string(fx.messages->GetMessageInfo(outbox, out)->GetLastSendError()),
                 std::string("550 no such user"));
        QVERIFY(comm.MoveToSent(out));
        // The message has left the Outbox, so it can no longer be loaded for sending, even with
        // its valid id.
        QVERIFY(!comm.LoadOutgoing(out, og));
        // Found in Sent under the same id; like every move it keeps the message's identity.
        auto sent = fx.messages->GetMessageInfo(fx.folders->GetSentFolderID(), out);
        QVERIFY(sent);
        QCOMPARE(sent->GetState(), std::uint32_t(MS_ORDINARY));
        // The error belonged to an earlier attempt and is cleared once the message has been sent.
        QVERIFY(sent->GetLastSendError().empty());
        QVERIFY(IsRealMailDate(sent->GetSentDate()));
        Drain();
        // Locking and the recorded error each change the state, and moving to Sent takes the
        // message out of the folder.
        QCOMPARE(outList.Messages(),
                 (std::vector<std::uint32_t>{WM_ME_MESSAGE_STATE_CHANGED, WM_ME_MESSAGE_STATE_CHANGED,
                                             WM_ME_MESSAGE_REMOVED}));
        QCOMPARE(outList.log[0].wParam, std::uintptr_t(MS_LOCKED));
        QCOMPARE(sentList.Messages(), std::vector<std::uint32_t>{WM_ME_MESSAGE_ADDED});
    }

    void recordsAreCompact()
    {
        // What a list of a large folder holds: one record per row.
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const FolderID inbox = fx.folders->GetInboxFolderID();
        // Names, addresses and subjects have realistic lengths, because the texts account for much
        // of a record's size.
        for (int i = 0; i < 200; ++i)
            fx.Add(
                inbox,
                MakeMail("Alexandra Example-Person <alexandra.person" + std::to_string(i) + "@example.org>",
                         "Recipient Number One <recipient.one@example.com>",
                         "A realistic subject line of some length, number " + std::to_string(i), "body"));
        std::vector<std::unique_ptr<CMessageInfo>> rows;
        const std::vector<MessageID> ids = fx.messages->GetMessageIDs(inbox);
        // Counts the bytes in use on the heap, as reported by glibc, so the test is tied to that
        // library.
        const std::size_t before = mallinfo2().uordblks;
        // Reading the 200 messages 50 times gives 10000 records, enough for single allocations by
        // others to vanish in the average.
        for (int round = 0; round < 50; ++round)
            for (MessageID id : ids)
                rows.push_back(fx.messages->GetMessageInfo(inbox, id));
        const std::size_t after = mallinfo2().uordblks;
        // One pointer per row is taken off, but not the spare room of the vector. If it grew by
        // doubling to 16384 places, that adds about 5 bytes to each of the 10000 records.
        const double perRecord =
            double(after - before) / double(rows.size()) - sizeof(void*); // less the row's pointer
        qInfo("bytes per record: %.1f", perRecord);
        QVERIFY(perRecord < 400);
    }
};

QTEST_GUILESS_MAIN(TestMessageMgr)
#include "tst_messagemgr.moc"
