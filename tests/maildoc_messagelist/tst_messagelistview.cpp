// The message list view on a real store: what it tells the frame, the context menu's graying,
// and every operation with its questions, carried out by a stand-in frame that hands them to the
// engine and selects the remembered row when the engine reports completion.

#include "ListFixture.h"
#include "ModalTestHelpers.h"
#include "NotificationsDelivered.h"
#include "Screenshots.h"
#include "maildoc/folders/CSelectFolderClient.h"
#include "maildoc/messagelist/CMessageListCtrl.h"
#include "maildoc/messagelist/CMessageListModel.h"
#include "maildoc/messagelist/CMessageListView.h"
#include "maildoc/messagelist/CMessageListViewOperationHandler.h"
#include "maildoc/messagelist/CMessageListViewServices.h"
#include "maildoc/messagelist/MessageListMessages.h"
#include "maileng/Notifications.h"
#include "suite/DialogScript.h"
#include "suite/VPrintDialog.h"
#include "suite/WindowMessages.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <set>

using namespace ListFixture;

namespace {
// The mailbox frame's part: notify window, operation handler, completion window.
class FrameStandIn : public QObject,
                     public IMessageReceiver,
                     public CMessageListViewOperationHandler,
                     public CEngineWnd
{
public:
    // Not owned. init points it at the view once that exists; the completion handler tests it for
    // null before selecting a row.
    CMessageListView* view = nullptr;
    bool forward = true; // hand operations to the engine (else only record them)
    // Ids in order of arrival, collected over the whole test. Checks on loading therefore compare
    // with a count taken earlier, and messages.last() is the newest one.
    QList<std::uint32_t> messages;
    // The pointer as it came in lParam, not a copy. Tests compare its address with what the list
    // returns for a row, so it is meaningful only while the list still keeps that record.
    const CMessageInfo* lastSelected = nullptr;
    // One operation as the view asked for it. target is INVALID_FOLDER_ID for operations that have
    // no destination, and row is -1 for those that leave the selection alone afterwards.
    struct Call
    {
        QString op;
        FolderID folder;
        std::vector<MessageID> ids;
        FolderID target;
        int row;
    };
    QList<Call> calls;
    // Rises when the engine reports a whole batch as done. With forward off nothing reaches the
    // engine, so such calls add nothing here.
    int completions = 0;
    // Set by record() for each operation and used up by the next completion; -1 means that nothing
    // is to be selected.
    int rowToSelect = -1;

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) override
    {
        messages << msg;
        if (msg == WM_MBX_MESSAGE_SELECTED)
            lastSelected = reinterpret_cast<const CMessageInfo*>(lParam);
        return 1;
    }
    int Count(std::uint32_t msg) const { return int(messages.count(msg)); }

    void JunkMessages(FolderID f, const std::vector<MessageID>& ids, int row) override
    {
        // Recorded before the engine is called, here and in the other operations, so rowToSelect
        // is in place however soon the completion comes.
        record("junk", f, ids, INVALID_FOLDER_ID, row);
        if (forward)
            // The view reads the outcome from the engine\'s notifications, as in the product.
            (void)GetMessageMgr()->JunkMultipleMessages(f, ids, this);
    }
    void MarkMessages(FolderID f, const std::vector<MessageID>& ids, bool unread) override
    {
        // Marking removes no rows, so -1 goes in and the completion leaves the selection as it is.
        record(unread ? "unread" : "read", f, ids, INVALID_FOLDER_ID, -1);
        if (forward)
            // The view reads the outcome from the engine\'s notifications, as in the product.
            (void)GetMessageMgr()->MarkMultipleMessages(f, ids, unread, this);
    }
    void DeleteMessages(FolderID f, const std::vector<MessageID>& ids, int row) override
    {
        record("delete", f, ids, INVALID_FOLDER_ID, row);
        if (forward)
            // The view reads the outcome from the engine\'s notifications, as in the product.
            (void)GetMessageMgr()->DeleteMultipleMessages(f, ids, this);
    }
    void MoveMessages(FolderID f, const std::vector<MessageID>& ids, FolderID target, int row) override
    {
        record("move", f, ids, target, row);
        if (forward)
            // The view reads the outcome from the engine\'s notifications, as in the product.
            (void)GetMessageMgr()->MoveMultipleMessages(f, ids, target, this);
    }
    void CopyMessages(FolderID f, const std::vector<MessageID>& ids, FolderID target) override
    {
        // The rows stay where they are after a copy, so there is no row to select and -1 is
        // recorded.
        record("copy", f, ids, target, -1);
        if (forward)
            // The view reads the outcome from the engine\'s notifications, as in the product.
            (void)GetMessageMgr()->CopyMultipleMessages(f, ids, target, this);
    }
    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t) override
    {
        // Takes the completion ids as one unbroken range with both ends included. An id placed
        // between the two would be counted as a completion too.
        if (msg >= WM_ME_MOVE_MESSAGES_DONE && msg <= WM_ME_MARK_MESSAGES_DONE) {
            ++completions;
            if (rowToSelect >= 0 && view)
                view->SelectOnly(rowToSelect);
            // Cleared even when nothing was selected, so a later completion cannot apply the same
            // row a second time.
            rowToSelect = -1;
        }
        return 0;
    }

protected:
    // DispatchWindowMessage gets the first look at each event; what it does not take goes on to
    // QObject.
    bool event(QEvent* e) override { return DispatchWindowMessage(this, e) || QObject::event(e); }

private:
    // Overwrites rowToSelect even with -1. After a delete with row 3 that was only recorded, a
    // following mark sets -1, and its completion does not jump to row 3.
    void record(const char* op, FolderID f, const std::vector<MessageID>& ids, FolderID target, int row)
    {
        calls.append({QLatin1String(op), f, ids, target, row});
        rowToSelect = row;
    }
};

// The windows and dialogs the view opens, recorded.
class ServicesStandIn : public CMessageListViewServices
{
public:
    // Tests fill this by hand. IsMessageOpen answers from it, and a window that closes takes its
    // id out again.
    std::set<MessageID> open; // messages a message window shows
    // False plays a window that refuses to close: the attempt is still logged, but the id stays in
    // open and the view is told false.
    bool closes = true;
    // What the view asked for, in order. The two flags of a draft are written as 0 or 1, so "draft
    // 3/7 1 0" is message 7 of folder 3, a reply or forward that has recipients.
    QStringList log;
    // What PickFolder returns. INVALID_FOLDER_ID stands for a cancelled dialog and is the value a
    // test starts with.
    FolderID pickAnswer = INVALID_FOLDER_ID;
    FolderID pickInitial = INVALID_FOLDER_ID;
    // Runs inside PickFolder, with the client the view passed. The view limits the folders only
    // while a pick is under way, so CanSelectFolder has to be asked from here to see those limits.
    std::function<void(CSelectFolderClient*)> whilePicking;
    QString sourceSeen;

    bool IsMessageOpen(FolderID, MessageID m) override { return open.count(m) > 0; }
    bool CloseMessageWindow(FolderID, MessageID m) override
    {
        log << QStringLiteral("close %1").arg(m);
        if (closes)
            open.erase(m);
        return closes;
    }
    bool OpenReadWindow(const CMessageInfo& info) override
    {
        log << QStringLiteral("read %1").arg(info.GetMessageID());
        return true;
    }
    bool OpenDraftWindow(FolderID f, MessageID m, bool replyOrForward, bool noRecipients) override
    {
        log << QStringLiteral("draft %1/%2 %3 %4").arg(f).arg(m).arg(replyOrForward).arg(noRecipients);
        return true;
    }
    FolderID PickFolder(const QString& caption, const QString&, FolderID initial, CSelectFolderClient* client,
                        QWidget*) override
    {
        log << QStringLiteral("pick ") + caption;
        pickInitial = initial;
        if (whilePicking)
            whilePicking(client);
        return pickAnswer;
    }
    void ShowMessageSource(const QString& file, QWidget*) override
    {
        QFile f(file);
        // Read during the call, so the tests do not depend on how long the file exists. A file
        // that cannot be opened leaves a visible marker, which an empty string would not be: that
        // means no source was shown.
        sourceSeen =
            f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<unreadable>");
    }
};

// Joins the texts in the order they were asked, so one comparison checks which questions came, how
// many and in what sequence. No questions gives an empty string.
QString questionTexts()
{
    QStringList out;
    for (const auto& q : MessageBoxScript::AskedQuestions())
        out << q.text;
    return out.join(QLatin1String(" | "));
}

// Row states to select, as "0,1" (message states of the rows to select).
using States = QList<int>;
} // namespace

// QTest passes column values through Qt's meta-type system. The macro has to stand at global
// scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(States)

class TestMessageListView : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Declared before the view, because the view holds plain pointers to the frame and the
    // services. Members are destroyed in reverse order, so the view goes first even when cleanup
    // has not run.
    std::unique_ptr<FrameStandIn> m_frame;
    std::unique_ptr<ServicesStandIn> m_services;
    std::unique_ptr<CMessageListView> m_view;
    // Checks the model's signals and indexes whenever the model changes and reports a breach as a
    // test failure, so each test here also checks the model's consistency.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // Gives each run of init a profile name of its own: view1, view2 and so on. Data rows count
    // separately, since init runs for each of them.
    int m_profiles = 0;

    CMessageListCtrl* list() const { return m_view->GetListCtrl(); }
    // Loading ends after ShowFolder has returned, so the count is taken first and then awaited to
    // rise by one. Taking it afterwards could miss a load that had already been reported.
    void show(FolderID folder)
    {
        const int loaded = m_frame->Count(WM_MBX_MESSAGES_LOADED);
        m_view->ShowFolder(folder);
        QTRY_COMPARE(m_frame->Count(WM_MBX_MESSAGES_LOADED), loaded + 1);
    }
    // Works on the selection model directly, so the rows need not be neighbours and each one is
    // added to those before it. Clearing first drops the row that loading selected.
    void select(const std::vector<int>& rows)
    {
        list()->SelectNone();
        for (int r : rows)
            list()->selectionModel()->select(list()->GetModel()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The row has to exist: the record is used without a null check.
    MessageID idAt(int row) const { return list()->GetMessageInfo(row)->GetMessageID(); }
    // Five messages in the Inbox, "m0" on top.
    void fiveInInbox()
    {
        // The dates fall by 100 from 10000 to 9600. With the list's newest-first order, message i
        // stands on row i, which the row numbers in the tests rely on.
        for (int i = 0; i < 5; ++i)
            Add(Inbox(), {.subject = "m" + std::to_string(i)}, 10000 - i * 100);
        show(Inbox());
    }

private slots:
    // Runs before each test and each data row. The component is started before the view is built,
    // and the view gets its frame and services before any folder is shown, so no message or
    // operation is missed.
    void init()
    {
        m_host = std::make_unique<TestHost>();
        StartComponent(QStringLiteral("view%1").arg(++m_profiles));
        m_frame = std::make_unique<FrameStandIn>();
        m_services = std::make_unique<ServicesStandIn>();
        m_view = std::make_unique<CMessageListView>();
        m_view->resize(600, 300);
        // One object plays both parts: it hears what the view reports and carries out what the
        // view asks. That is how a completed operation can lead back to a selection in the view.
        m_view->SetNotifyWnd(m_frame.get());
        m_view->SetOperationHandler(m_frame.get());
        m_view->SetServices(m_services.get());
        m_frame->view = m_view.get();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            list()->GetModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_view->show();
    }
    void cleanup()
    {
        // The order matters: the tester watches the view's model and goes first, then the view,
        // which points at the frame, then the frame. The component stops only when no window is
        // left to use it.
        m_tester.reset();
        m_view.reset();
        m_frame.reset();
        StopComponent();
        m_host.reset();
        // Drops scripted answers that a test did not use up, so the next test cannot receive them.
        DialogScript::Clear();
    }

    void tellsTheFrameAndCountsTheSelection()
    {
        m_view->ShowFolder(Inbox()); // still empty right after
        QCOMPARE(m_frame->Count(WM_MBX_NO_SELECTION), 1);
        QTRY_COMPARE(m_frame->Count(WM_MBX_NO_SELECTION), 2); // the enumeration found nothing
        QCOMPARE(m_frame->Count(WM_MBX_MESSAGES_LOADED), 1);

        Add(Inbox(), {.subject = "read"}, 1000, false);
        AddDraft(Inbox(), "draft", {});
        // As seconds since 1970 this lies in the year 2255, so the message sorts above a draft
        // stored today. Row 0 has to be an ordinary message, both for the count of 1 below and for
        // the later deletion.
        Add(Inbox(), {.subject = "new"}, 9000000000);
        show(Inbox());
        QCOMPARE(m_frame->Count(WM_MBX_MESSAGE_SELECTED), 1);
        // Compares addresses: the frame was handed the list's own record, not a copy.
        QCOMPARE(m_frame->lastSelected, list()->GetMessageInfo(0));
        QCOMPARE(m_view->GetNormalSelectedCount(), 1);

        m_view->SelectAll();
        QCOMPARE(m_view->GetSelectedCount(), 3);
        QCOMPARE(m_view->GetNormalSelectedCount(), 2);
        QCOMPARE(m_view->GetDraftSelectedCount(), 1);
        QCOMPARE(m_frame->Count(WM_MBX_MESSAGE_SELECTED), 1); // more than one: no preview

        // A selected row that starts being sent moves between the counters.
        const int draftRow = list()->FindRow(Inbox(), [&] {
            // The draft gets no date from this test, so its row is looked up by state. FindRow
            // then turns the id back into a row.
            for (int r = 0; r < 3; ++r)
                if (list()->GetMessageInfo(r)->GetState() == MS_DRAFT)
                    return idAt(r);
            return INVALID_MESSAGE_ID;
        }());
        // Handed straight to the list instead of waiting for the engine, so the counters can be
        // checked on the next lines without a retry.
        list()->OnEngineMessage(WM_ME_MESSAGE_STATE_CHANGED, MS_LOCKED,
                                reinterpret_cast<std::intptr_t>(new TChangeRecord{Inbox(), idAt(draftRow)}));
        QCOMPARE(m_view->GetDraftSelectedCount(), 0);
        QCOMPARE(m_view->GetLockedSelectedCount(), 1);

        // A selected row removed by the engine leaves the counters.
        QVERIFY(GetMessageMgr()->DeleteMessage(Inbox(), idAt(0)));
        // The deletion reaches the list through a notification, hence the wait. Row 0 was
        // ordinary, so the ordinary count falls from 2 to 1, and the locked draft makes the total
        // 2.
        QTRY_COMPARE(list()->GetItemCount(), 2);
        QCOMPARE(m_view->GetNormalSelectedCount(), 1);
        QCOMPARE(m_view->GetSelectedCount(), 2);

        m_view->SelectNone();
        QCOMPARE(m_view->GetNormalSelectedCount() + m_view->GetLockedSelectedCount(), 0);
        QCOMPARE(m_frame->messages.last(), WM_MBX_NO_SELECTION);

        // Enter and double-click ask the frame to open the selection.
        m_view->SelectOnly(0);
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Return);
        const QPoint cell = list()->visualRect(list()->GetModel()->index(0, 1)).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, cell);
        // One from Enter and one from the double-click; the single click in between opens nothing.
        QCOMPARE(m_frame->Count(WM_MBX_OPEN_SELECTION), 2);
    }

    // states holds one message state per selected row, from the top. grayed lists command ids as
    // text in menu order, since the test compares the lists in order. viewSource tells whether
    // that command is in the menu at all.
    void contextMenuGraying_data()
    {
        QTest::addColumn<States>("states");
        QTest::addColumn<QStringList>("grayed");
        QTest::addColumn<bool>("viewSource");
        QTest::addRow("one ordinary") << States{0} << QStringList{} << true;
        QTest::addRow("two ordinary") << States{0, 0} << QStringList{} << false;
        QTest::addRow("a draft") << States{1} << QStringList{"6522", "6524", "6528"} << false;
        // The same three commands are gray as for a lone draft: one unsuitable row is enough to
        // gray a command for the whole selection.
        QTest::addRow("ordinary and waiting") << States{0, 2} << QStringList{"6522", "6524", "6528"} << false;
        QTest::addRow("locked") << States{3} << QStringList{"6519", "6521", "6522", "6524", "6526", "6528",
                                                            "6530", "6531", "6532", "6533", "6534"}
                                << false;
    }
    void contextMenuGraying()
    {
        QFETCH(States, states);
        QFETCH(QStringList, grayed);
        QFETCH(bool, viewSource);
        // Four messages a second apart, so message i is on row i. Only as many rows as states has
        // entries are changed and selected; the rest stay outside the selection.
        for (int i = 0; i < 4; ++i)
            Add(Inbox(), {.subject = "m" + std::to_string(i)}, 10000 - i);
        show(Inbox());
        std::vector<int> rows;
        for (int i = 0; i < states.size(); ++i) {
            // State 0 is what Add already gave the message, so no notification is sent for it. The
            // changes come before the selection, so the menu is built from rows in their final
            // states.
            if (states[i])
                list()->OnEngineMessage(WM_ME_MESSAGE_STATE_CHANGED, states[i],
                                        reinterpret_cast<std::intptr_t>(new TChangeRecord{Inbox(), idAt(i)}));
            rows.push_back(i);
        }
        select(rows);
        const auto menu = m_view->CreateContextMenu();
        QVERIFY(menu);
        QStringList actualGrayed;
        bool hasSource = false;
        for (QAction* a : menu->actions()) {
            // Separators carry no command. Without this skip a disabled one would enter the grayed
            // list as "0".
            if (a->isSeparator())
                continue;
            if (!a->isEnabled())
                actualGrayed << QString::number(a->data().toUInt());
            // This command is left out of the menu when it does not apply, not grayed, so its
            // presence is tracked apart from the grayed list.
            hasSource |= a->data().toUInt() == MessageListCmd::kViewSource;
        }
        QCOMPARE(actualGrayed, grayed);
        QCOMPARE(hasSource, viewSource);
        // With nobody to carry out the operations, the view offers no menu.
        m_view->SetOperationHandler(nullptr);
        QVERIFY(!m_view->CreateContextMenu());
    }

    void junkIsGrayedWhereTheEngineRefuses()
    {
        AddDraft(GetMailFolderTree()->GetDraftsFolderID(), "d", {});
        Add(GetMailFolderTree()->GetJunkFolderID(), {.subject = "junk"});
        // Loading selects the one ordinary message. Such a selection grays nothing in the Inbox,
        // so here it is the folder that decides.
        show(GetMailFolderTree()->GetJunkFolderID());
        const auto menu = m_view->CreateContextMenu();
        for (QAction* a : menu->actions())
            if (a->data().toUInt() == MessageListCmd::kJunk)
                QVERIFY(!a->isEnabled());
    }

    void deleteInTheTrashAsksFirst()
    {
        const FolderID trash = GetMailFolderTree()->GetTrashFolderID();
        Add(trash, {.subject = "a"}, 2000);
        Add(trash, {.subject = "b"}, 1000);
        show(trash);
        m_view->SelectAll();
        MessageBoxScript::Push(IDNO);
        m_view->DeleteSelected();
        QCOMPARE(questionTexts(), CStringTable::Load(7579));
        QVERIFY(m_frame->calls.isEmpty());

        // Yes, then Cancel at an already-open message: nothing is deleted.
        MessageBoxScript::ClearAsked();
        // Row 1 is "b", the older of the two. The second question must therefore name "b", put in
        // for the %s of the stored text.
        m_services->open = {idAt(1)};
        MessageBoxScript::Push(IDYES);
        MessageBoxScript::Push(IDCANCEL);
        m_view->DeleteSelected();
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 2);
        QCOMPARE(MessageBoxScript::AskedQuestions().at(1).text,
                 CStringTable::Load(7740).replace(QLatin1String("%s"), QLatin1String("b")));
        QVERIFY(m_frame->calls.isEmpty());
        // Cancel came before any close was tried, so the open message's window stays too.
        QVERIFY(m_services->log.isEmpty());
    }

    // expected is the topmost deleted row, held to the rows that remain. Deleting row 4 of five
    // leaves rows 0 to 3, so 3 is selected; deleting rows 1 and 2 gives 1, where "m3" then stands.
    void rowSelectedAfterDelete_data()
    {
        QTest::addColumn<std::vector<int>>("rows");
        QTest::addColumn<int>("expected");
        QTest::addRow("the last of five") << std::vector<int>{4} << 3;
        QTest::addRow("rows 1 and 2") << std::vector<int>{1, 2} << 1;
    }
    void rowSelectedAfterDelete()
    {
        QFETCH(std::vector<int>, rows);
        QFETCH(int, expected);
        fiveInInbox();
        select(rows);
        m_view->DeleteSelected();
        QCOMPARE(m_frame->calls.size(), 1);
        // The row is worked out before the deletion but counts in the list as it will be
        // afterwards.
        QCOMPARE(m_frame->calls.first().row, expected);
        QTRY_COMPARE(m_frame->completions, 1);
        // Checked without a wait: the removals must have reached the list before the completion,
        // or the frame would select a row in the old numbering.
        QCOMPARE(list()->GetItemCount(), 5 - int(rows.size()));
        QCOMPARE(list()->SelectedRows(), std::vector<int>{expected});
        QCOMPARE(m_frame->lastSelected, list()->GetMessageInfo(expected));
    }

    void junkingYourOwnMail()
    {
        // The two own messages differ in letter case and in having a display name, and both must
        // be recognized as your own.
        Add(Inbox(), {.from = "Me <ME@example.org>", .subject = "own 1"}, 3000);
        Add(Inbox(), {.from = "Bob <bob@example.org>", .subject = "other"}, 2000);
        Add(Inbox(), {.from = "me@example.org", .subject = "own 2"}, 1000);
        show(Inbox());
        // Nothing reaches the engine, so all three messages stay in the Inbox and the same
        // selection can be junked again with other answers.
        m_frame->forward = false;
        const std::vector<MessageID> all{idAt(0), idAt(1), idAt(2)};

        // Yes once includes every later message of yours without asking again.
        m_view->SelectAll();
        MessageBoxScript::Push(IDYES);
        MessageBoxScript::Push(IDYES);
        m_view->JunkSelected();
        // The general question comes first, then the one for "own 1". "own 2" adds no third
        // question.
        QCOMPARE(questionTexts(), CStringTable::Load(7666) + " | " + CStringTable::Load(7730));
        QCOMPARE(m_frame->calls.size(), 1);
        QCOMPARE(m_frame->calls.last().ids, all);
        QCOMPARE(m_frame->calls.last().row, 0);

        // No leaves that one out and asks again for the next.
        MessageBoxScript::ClearAsked();
        MessageBoxScript::Push(IDYES);
        MessageBoxScript::Push(IDNO);
        MessageBoxScript::Push(IDYES);
        m_view->JunkSelected();
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 3);
        QCOMPARE(m_frame->calls.size(), 2);
        // The answers are Yes to the general question, No for "own 1" and Yes for "own 2". "other"
        // needs no question of its own, so rows 1 and 2 are left.
        QCOMPARE(m_frame->calls.last().ids, (std::vector<MessageID>{all[1], all[2]}));
        QCOMPARE(m_frame->calls.last().row, 1); // the lowest row actually junked

        // Cancel ends it with nothing junked; so does No to the first question.
        MessageBoxScript::Push(IDYES);
        MessageBoxScript::Push(IDCANCEL);
        m_view->JunkSelected();
        MessageBoxScript::Push(IDNO);
        m_view->JunkSelected();
        QCOMPARE(m_frame->calls.size(), 2);

        // Through the engine: the messages go to the Junk folder.
        m_frame->forward = true;
        // Row 1 is the message from someone else, so the general question is the only one and a
        // single Yes is enough.
        select({1});
        MessageBoxScript::Push(IDYES);
        m_view->JunkSelected();
        QTRY_COMPARE(m_frame->completions, 1);
        QCOMPARE(list()->GetItemCount(), 2);
        QVERIFY(!GetMessageMgr()->FolderIsEmpty(GetMailFolderTree()->GetJunkFolderID()));
    }

    void copyToFollowsTheEngine()
    {
        Add(Inbox(), {.subject = "a"}, 2000);
        show(Inbox());
        const FolderID trash = GetMailFolderTree()->GetTrashFolderID();
        QList<bool> answers;
        // Asked while the pick is running: the current folder and the Outbox are refused, the
        // Trash is accepted.
        m_services->whilePicking = [&](CSelectFolderClient* client) {
            answers << client->CanSelectFolder(Inbox())
                    << client->CanSelectFolder(GetMailFolderTree()->GetOutboxFolderID())
                    << client->CanSelectFolder(trash);
        };
        m_services->pickAnswer = trash;
        m_view->CopySelected();
        QCOMPARE(m_services->pickInitial, Inbox());
        QCOMPARE(answers, (QList<bool>{false, false, true}));
        QCOMPARE(m_services->log, QStringList{QStringLiteral("pick Copy Message")});
        QTRY_COMPARE(m_frame->completions, 1);
        QCOMPARE(m_frame->calls.last().op, QStringLiteral("copy"));
        QVERIFY(!GetMessageMgr()->FolderIsEmpty(trash));
        // A copy leaves the original in place, so the row is still there after the completion.
        QCOMPARE(list()->GetItemCount(), 1);
        // Outside the dialog the view refuses nothing.
        QVERIFY(m_view->CanSelectFolder(Inbox()));

        // Cancel copies nothing.
        m_services->pickAnswer = INVALID_FOLDER_ID;
        m_view->CopySelected();
        QCOMPARE(m_frame->calls.size(), 1);
    }

    void copyToThroughTheFolderDialog()
    {
        Add(Inbox(), {.subject = "a"}, 2000);
        show(Inbox());
        // Without services of the test's own the view falls back on its defaults, which open the
        // real folder dialog; DialogScript answers that one.
        m_view->SetServices(nullptr);
        // The dialog opens on the current folder, which the engine refuses: OK is not taken.
        DialogScript::Push(QStringLiteral("SelectFolderDlg"), IDOK);
        m_view->CopySelected();
        QCOMPARE(DialogScript::TimesAsked(QStringLiteral("SelectFolderDlg")), 1);
        // The refused OK ends without a copy, so the only call counted below comes from the second
        // try.
        QVERIFY(m_frame->calls.isEmpty());
        DialogScript::Push(QStringLiteral("SelectFolderDlg"), IDOK,
                           {{QStringLiteral("folder"), GetMailFolderTree()->GetTrashFolderID()}});
        m_view->CopySelected();
        QCOMPARE(m_frame->calls.size(), 1);
        QCOMPARE(m_frame->calls.last().target, GetMailFolderTree()->GetTrashFolderID());
    }

    void moveLeavesOutAnOpenMessageOnNo()
    {
        fiveInInbox();
        select({0, 1});
        m_services->open = {idAt(0)};
        m_services->pickAnswer = GetMailFolderTree()->GetTrashFolderID();
        m_services->whilePicking = [&](CSelectFolderClient* client) {
            QVERIFY(!client->CanSelectFolder(GetMailFolderTree()->GetOutboxFolderID()));
        };
        m_frame->forward = false;
        MessageBoxScript::Push(IDNO);
        // Taken before the move, so the expected id does not depend on the rows afterwards.
        const MessageID second = idAt(1);
        m_view->MoveSelected();
        QCOMPARE(questionTexts(), CStringTable::Load(7741).replace(QLatin1String("%s"), QLatin1String("m0")));
        QCOMPARE(m_frame->calls.size(), 1);
        QCOMPARE(m_frame->calls.last().ids, std::vector<MessageID>{second});
        // The row is 0, the top of the selection, although "m0" stays behind. Junking differs:
        // there the row is the first one really junked.
        QCOMPARE(m_frame->calls.last().row, 0);

        // Yes closes the window; a window that will not close cancels everything.
        m_services->closes = false;
        MessageBoxScript::Push(IDYES);
        m_view->MoveSelected();
        // The second message was not open, yet it is not moved either: one window that stays open
        // stops the whole operation.
        QCOMPARE(m_frame->calls.size(), 1);
        QVERIFY(m_services->log.contains(QStringLiteral("close %1").arg(idAt(0))));
    }

    void openReplyForward()
    {
        Add(Inbox(), {.subject = "unread"}, 5000, true);
        const MessageID draft = AddDraft(Inbox(), "draft", {});
        show(Inbox());
        // The draft's date is not set here, so either message may be on top. With just two rows, 1
        // - unreadRow is the other one.
        const int unreadRow = list()->GetMessageInfo(0)->GetState() == MS_ORDINARY ? 0 : 1;
        const MessageID unread = idAt(unreadRow);

        // One unread message opens and is marked read.
        m_view->SelectOnly(unreadRow);
        m_view->OpenSelected();
        QCOMPARE(m_services->log, QStringList{QStringLiteral("read %1").arg(unread)});
        // The new state comes back to the list as a notification, hence the wait.
        QTRY_VERIFY(!list()->GetMessageInfo(unreadRow)->GetUnread());

        // A draft without recipients opens in a write window.
        m_services->log.clear();
        m_view->SelectOnly(1 - unreadRow);
        m_view->OpenSelected();
        QCOMPARE(m_services->log, QStringList{QStringLiteral("draft %1/%2 0 1").arg(Inbox()).arg(draft)});

        // A single locked message opens nothing; two rows ask first.
        m_services->log.clear();
        list()->OnEngineMessage(WM_ME_MESSAGE_STATE_CHANGED, MS_LOCKED,
                                reinterpret_cast<std::intptr_t>(new TChangeRecord{Inbox(), draft}));
        // The draft's row is still selected, and it is locked now. Only the question about several
        // rows is found below, so this call asked nothing.
        m_view->OpenSelected();
        m_view->SelectAll();
        MessageBoxScript::Push(IDNO);
        m_view->OpenSelected();
        QCOMPARE(questionTexts(), CStringTable::Load(7580));
        QVERIFY(m_services->log.isEmpty());

        // Reply and forward: a new draft in the Drafts folder, opened with their flags.
        const FolderID drafts = GetMailFolderTree()->GetDraftsFolderID();
        // Opening the message marked it read. It is set back to unread so that the last check
        // shows that answering or forwarding marks it read as well.
        QVERIFY(GetMessageMgr()->MarkMessage(Inbox(), unread, true));
        m_view->SelectOnly(unreadRow);
        m_view->ReplyToSelected(false);
        m_view->ForwardSelected();
        const std::vector<MessageID> made = GetMessageMgr()->GetMessageIDs(drafts);
        QCOMPARE(made.size(), std::size_t(2));
        // Both carry the reply-or-forward flag. The reply has its recipient, so the last flag is
        // 0; the forward has none yet, so it is 1.
        QCOMPARE(m_services->log, (QStringList{QStringLiteral("draft %1/%2 1 0").arg(drafts).arg(made[0]),
                                               QStringLiteral("draft %1/%2 1 1").arg(drafts).arg(made[1])}));
        QTRY_VERIFY(!list()->GetMessageInfo(unreadRow)->GetUnread());
    }

    // Each row once on the recording stand-in and once on the services the product installs (the
    // view's default), so a service the product leaves empty cannot pass unseen.
    void markSourceAndPrint_data()
    {
        QTest::addColumn<bool>("production");
        QTest::newRow("recorded services") << false;
        QTest::newRow("the product's services") << true;
    }
    void markSourceAndPrint()
    {
        QFETCH(bool, production);
        if (production)
            m_view->SetServices(nullptr);
        Add(Inbox(), {.subject = "u1", .body = "source body"}, 3000, true);
        Add(Inbox(), {.subject = "r"}, 2000, false);
        Add(Inbox(), {.subject = "u2"}, 1000, true);
        show(Inbox());
        m_view->SelectAll();
        m_frame->forward = false;
        m_view->MarkSelected(false);
        QCOMPARE(m_frame->calls.last().op, QStringLiteral("read"));
        // Only rows whose mark would change are handed on: 0 and 2 are unread, 1 is already read.
        // As nothing is forwarded, the marks stay, and marking unread then yields just row 1.
        QCOMPARE(m_frame->calls.last().ids, (std::vector<MessageID>{idAt(0), idAt(2)}));
        m_view->MarkSelected(true);
        QCOMPARE(m_frame->calls.last().ids, std::vector<MessageID>{idAt(1)});

        m_view->ViewSourceOfSelected(); // three selected: nothing
        QVERIFY(m_services->sourceSeen.isEmpty());
        m_view->SelectOnly(0);
        if (production) {
            QString shown;
            // The source window is modal and would hold up the call below. The handler is
            // therefore placed first; it takes the text and closes the window, which lets the call
            // return.
            ModalTest::WhenModalOpens([&shown](QWidget* w) {
                if (auto* text = w->findChild<QPlainTextEdit*>())
                    shown = text->toPlainText();
                w->close();
            });
            m_view->ViewSourceOfSelected();
            QVERIFY2(shown.contains(QLatin1String("Subject: u1")), qPrintable(shown));
        } else {
            m_view->ViewSourceOfSelected();
            QVERIFY2(m_services->sourceSeen.contains(QLatin1String("Subject: u1")),
                     qPrintable(m_services->sourceSeen));
        }

        m_view->SelectAll();
        MessageBoxScript::Push(IDYES);
        // One refusal for each message: declining the first print dialog does not stop the
        // remaining ones from opening.
        for (int i = 0; i < 3; ++i)
            DialogScript::Push(QLatin1String(VPrintDialog::kScriptName), QDialog::Rejected);
        m_view->PrintSelected();
        // Exactly one question in the whole test: viewing the source with three rows selected
        // asked nothing.
        QCOMPARE(questionTexts(), CStringTable::Load(7691));
        // The view's own printer: one print dialog per message.
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(VPrintDialog::kScriptName)), 3);
        DialogScript::Clear();
    }

    void importHookShowsFilesAtOnce()
    {
        QTemporaryDir dir;
        list()->SetAttachmentHookDirectory(dir.path());
        for (int i = 0; i < 2; ++i) {
            QFile f(dir.filePath(QStringLiteral("m%1.eml").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(Raw({.subject = "imported " + std::to_string(i)}).c_str());
        }
        show(Inbox());
        // Scripted in the order the hook asks its two questions; swapped, the answers would reach
        // the wrong ones.
        MessageBoxScript::Push(IDYES); // lots of messages
        MessageBoxScript::Push(IDNO);  // no filters
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(list()->GetItemCount(), 2); // before any notification was delivered
        // Waits for the engine's notifications about the imported messages. Only after that can
        // the second count show that they made no duplicate rows.
        QVERIFY(NotificationsDelivered());
        QCOMPARE(list()->GetItemCount(), 2); // the engine's own notifications add no second row
    }

    void screenshot()
    {
        // The dated messages are an hour apart on 1 January 2024, from 10:00 down to 06:00 UTC, so
        // their order in the picture is fixed. Together they show unread, read, draft, locked and
        // attachment rows and a subject too long for its column.
        const FolderID inbox = Inbox();
        Add(inbox, {.from = "Carol Chen <carol@example.org>", .subject = "Lunch on Friday?"}, 1704103200,
            true);
        Add(inbox,
            {.from = "Dan Dunn <dan@example.org>",
             .subject = "Quarterly figures, with the spreadsheet attached",
             .attachment = true},
            1704099600, false);
        Add(inbox, {.from = "Alice Archer <alice@example.org>", .subject = "Re: Plans"}, 1704096000, false);
        const MessageID draft =
            AddDraft(inbox, "Notes for the meeting (draft)", {{"Team", "team@example.org"}});
        const MessageID locked =
            Add(inbox, {.from = "Me <me@example.org>", .subject = "Being sent right now"}, 1704092400, false);
        Add(inbox,
            {.from = "Eve Evans <eve@example.org>",
             .subject = "A very long subject line that does not fit into its column at all",
             .attachment = true},
            1704088800, true);
        m_view->resize(640, 200);
        show(inbox);
        // Set through a notification because Add only stores ordinary mail; this gives the picture
        // its row in the locked state.
        list()->OnEngineMessage(WM_ME_MESSAGE_STATE_CHANGED, MS_LOCKED,
                                reinterpret_cast<std::intptr_t>(new TChangeRecord{inbox, locked}));
        // With the draft on top, row 1 is the newest dated message; otherwise row 2 is taken.
        m_view->SelectOnly(list()->FindRow(inbox, draft) == 0 ? 1 : 2);
        m_view->SetListFocus();
        QVERIFY(Screenshots::Keep(*m_view, QStringLiteral("messagelist.png")));
        QCOMPARE(list()->GetItemCount(), 6);
    }
};

QTEST_MAIN(TestMessageListView)
#include "tst_messagelistview.moc"
