// Drag and drop onto the folder tree on a real store: folders moved onto folders, messages
// moved or copied by the Ctrl key, refusals by the engine's rules, data from other programs,
// and what the tree and the message list put into a drag. QDrag::exec blocks offscreen, so the
// drop side gets the drag events a real drag would send to the tree's viewport.

#include "FolderTestFixture.h"
#include "maildoc/dragdrop/FolderDrag.h"
#include "maildoc/dragdrop/MessageDrag.h"
#include "maildoc/folders/CMailFolderTreeView.h"
#include "maildoc/folders/FolderTreeMessages.h"
#include "maildoc/messagelist/CMessageListCtrl.h"
#include "maildoc/messagelist/CMessageListModel.h"

#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QDragEnterEvent>

using namespace FolderTest;

namespace {
// The data functions run before init has made the folders, so their rows cannot hold folder ids.
// They name a target here, and folderOf turns it into an id while the test runs.
enum class Target
{
    Apple,
    Pip,
    Banana,
    Root,
    Inbox,
    Outbox,
    Below
};

// The answer of the tree to one drag event.
struct Answer
{
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Asks the engine's folder tree and not the widget, so a test can tell a move that happened from
// one that is merely displayed.
FolderID ParentOf(FolderID id)
{
    return GetMailFolderTree()->GetParentFolderID(id);
}

// Sorted, so that comparisons do not depend on the order in which the engine returns the ids. The
// ids they are compared with are kept sorted as well.
std::vector<MessageID> Ids(FolderID folder)
{
    std::vector<MessageID> ids = GetMessageMgr()->GetMessageIDs(folder);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The bytes a drag of another running copy of the program would carry: a token of its own.
QMimeData* ForeignData(const char* format, const std::vector<quint32>& words)
{
    // The 16 bytes stand where this process would put its own token. The stream is opened with
    // Append so that the words follow them; WriteOnly would begin at the first byte.
    QByteArray bytes(16, '\x5a');
    QDataStream out(&bytes, QIODevice::Append);
    for (quint32 w : words)
        out << w;
    // The caller owns the result and puts it into a unique_ptr.
    auto* data = new QMimeData;
    data->setData(QLatin1String(format), bytes);
    return data;
}
} // namespace

// Needed for Target to be stored in a test data column and fetched again.
Q_DECLARE_METATYPE(Target)

class TestDragDrop : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<CRecorder> m_frame;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    CMailFolderTreeView* m_view = nullptr;
    // Counts up over the whole run and is not reset by init, so each test and data row starts the
    // component with a new profile name: dnd1, dnd2 and so on.
    int m_profiles = 0;
    FolderID m_apple = INVALID_FOLDER_ID, m_banana = INVALID_FOLDER_ID, m_pip = INVALID_FOLDER_ID;
    std::vector<MessageID> m_inboxMessages;

    CMailFolderTreeCtrl* tree() const { return m_view->GetTreeCtrl(); }
    CMailFolderTree* folders() const { return GetMailFolderTree(); }
    FolderID inbox() const { return folders()->GetSpecialFolderID(FK_INBOX); }

    // Valid only after init, which fills in the ids. Below has no folder and gives
    // INVALID_FOLDER_ID, which is also what the tree reports when nothing is highlighted.
    FolderID folderOf(Target t) const
    {
        switch (t) {
        case Target::Apple:
            return m_apple;
        case Target::Pip:
            return m_pip;
        case Target::Banana:
            return m_banana;
        case Target::Root:
            return folders()->GetRootFolderID();
        case Target::Inbox:
            return inbox();
        case Target::Outbox:
            return folders()->GetOutboxFolderID();
        case Target::Below:
            return INVALID_FOLDER_ID;
        }
        return INVALID_FOLDER_ID;
    }
    // On the item's label, or in the empty space below the last item.
    QPoint pointOf(Target t) const
    {
        // Four pixels above the bottom edge. This relies on the expanded tree being shorter than
        // the viewport; otherwise the point would lie on an item.
        if (t == Target::Below)
            return QPoint(20, tree()->viewport()->height() - 4);
        // The item must exist and be visible, since one inside a collapsed parent has an empty
        // rectangle. This is why init expands the tree: pip lies below apple.
        const QRect r = tree()->visualItemRect(tree()->FindFolderItem(folderOf(t)));
        return QPoint(r.left() + CMailFolderTreeCtrl::kIconWidth + 8, r.center().y());
    }

    // Sends one event straight to the viewport, where Qt delivers drag events for a scrolling
    // view. Both copy and move are offered each time, so the choice between them is left to the
    // Ctrl key and the tree.
    Answer send(QEvent::Type type, const QMimeData* data, QPoint pos, bool ctrl)
    {
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        std::unique_ptr<QDropEvent> e;
        if (type == QEvent::DragEnter)
            e = std::make_unique<QDragEnterEvent>(pos, actions, data, Qt::LeftButton, mods);
        else if (type == QEvent::DragMove)
            e = std::make_unique<QDragMoveEvent>(pos, actions, data, Qt::LeftButton, mods);
        else
            e = std::make_unique<QDropEvent>(QPointF(pos), actions, data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(tree()->viewport(), e.get());
        // sendEvent returns after the handlers have run, so the event now carries the tree's
        // decision.
        return {e->isAccepted(), e->dropAction()};
    }
    // Enter then hover at the target, as a drag arriving there does; the hover's answer.
    Answer hover(const QMimeData* data, Target t, bool ctrl)
    {
        // The answer to the enter event is dropped. A test that cares about it has to call send
        // itself, as dataOfAnotherProgramIsRefused does.
        send(QEvent::DragEnter, data, pointOf(t), ctrl);
        return send(QEvent::DragMove, data, pointOf(t), ctrl);
    }
    // Sends the drop alone. Callers send the enter and move events first, and may pass another
    // Ctrl state here than they did for the hover.
    Answer drop(const QMimeData* data, Target t, bool ctrl)
    {
        return send(QEvent::Drop, data, pointOf(t), ctrl);
    }

    // The record names the Inbox as the source folder, so the ids passed in should be messages
    // that lie there.
    std::unique_ptr<QMimeData> messages(std::vector<MessageID> ids)
    {
        return std::unique_ptr<QMimeData>(MessageDrag::MakeMimeData({inbox(), std::move(ids)}));
    }

    // A message list in the parent over an Inbox of five messages, not yet loaded.
    CMessageListCtrl* listOfFive(QWidget& parent)
    {
        // These two and the three from init make five. The list is a child of the given widget and
        // is deleted with it.
        AddMessage(inbox());
        AddMessage(inbox());
        auto* list = new CMessageListCtrl(&parent);
        list->setGeometry(0, 0, 600, 300);
        parent.show();
        return list;
    }

private slots:
    // Builds the whole setting for each row: a running component, apple and banana below the root,
    // pip inside apple, three Inbox messages, and a loaded tree view. The engine has to be up
    // before the folders are made, and they exist before the tree loads.
    void init()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(StartComponent("dnd" + std::to_string(++m_profiles)));
        const FolderID r = folders()->GetRootFolderID();
        m_apple = MakeFolder(r, "apple");
        m_banana = MakeFolder(r, "banana");
        m_pip = MakeFolder(m_apple, "pip");
        m_inboxMessages.clear();
        for (int i = 0; i < 3; ++i)
            m_inboxMessages.push_back(AddMessage(inbox()));
        std::sort(m_inboxMessages.begin(), m_inboxMessages.end());

        m_frame = std::make_unique<CRecorder>();
        m_view = new CMailFolderTreeView(nullptr, m_frame.get());
        m_view->SetNotifyWnd(m_frame.get());
        m_view->setGeometry(0, 0, 260, 420);
        m_frame->resize(260, 420);
        m_frame->show();
        // Attached before the tree is filled, so the model's signals are checked during loading as
        // well as during the later moves.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            tree()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_view->InitializeTree(false, INVALID_FOLDER_ID, nullptr);
        // Loading finishes through a notification to the frame, so the items can be expanded only
        // after it has arrived.
        QTRY_COMPARE(m_frame->Count(WM_MBX_FOLDERS_LOADED), 1);
        tree()->expandAll();
    }
    // Takes things down in the reverse order of init: the model tester before the view it watches,
    // the window before the engine it shows, the engine before its host.
    void cleanup()
    {
        m_tester.reset();
        m_frame.reset();
        StopComponent();
        m_host.reset();
        // A drop of messages sets a wait cursor. One still in place here would mean that a drop
        // was not ended properly.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void folderHoverFollowsTheMoveRule_data()
    {
        QTest::addColumn<Target>("dragged");
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("onto a sibling") << Target::Apple << Target::Banana << false << true;
        // Only the feedback is tested here. Dropping a folder with Ctrl held copies nothing, as
        // folderDropMovesOnlyWithoutCtrl checks.
        QTest::newRow("onto a sibling, Ctrl shows copy") << Target::Apple << Target::Banana << true << true;
        QTest::newRow("up onto the root") << Target::Pip << Target::Root << false << true;
        QTest::newRow("onto itself") << Target::Apple << Target::Apple << false << false;
        QTest::newRow("into its own subfolder") << Target::Apple << Target::Pip << false << false;
        // pip already lies in apple, so the move would change nothing and is refused like the
        // impossible ones.
        QTest::newRow("onto its current parent") << Target::Pip << Target::Apple << false << false;
        QTest::newRow("into the Outbox") << Target::Apple << Target::Outbox << false << false;
        QTest::newRow("the Inbox, which stays put") << Target::Inbox << Target::Banana << false << false;
        QTest::newRow("below the last item") << Target::Apple << Target::Below << false << false;
    }
    void folderHoverFollowsTheMoveRule()
    {
        QFETCH(Target, dragged);
        QFETCH(Target, target);
        QFETCH(bool, ctrl);
        QFETCH(bool, allowed);
        std::unique_ptr<QMimeData> data(FolderDrag::MakeMimeData(folderOf(dragged)));
        const Answer a = hover(data.get(), target, ctrl);
        QCOMPARE(a.accepted, allowed);
        if (allowed)
            QCOMPARE(a.action, ctrl ? Qt::CopyAction : Qt::MoveAction);
        // The highlight has to agree with the answer: the target's id when the drop is allowed, no
        // folder at all when it is refused.
        QCOMPARE(tree()->GetDropHighlightFolderID(), allowed ? folderOf(target) : INVALID_FOLDER_ID);
        // There is no item for the point below the last one, so the checks on the item's
        // background are skipped for that row.
        QTreeWidgetItem* item = tree()->FindFolderItem(folderOf(target));
        if (item)
            QCOMPARE(item->data(0, Qt::BackgroundRole).isValid(), allowed);

        // A drag that leaves without dropping must take the highlight away again, both the
        // recorded id and the item's background.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(tree()->viewport(), &leave);
        QCOMPARE(tree()->GetDropHighlightFolderID(), INVALID_FOLDER_ID);
        if (item)
            QVERIFY(!item->data(0, Qt::BackgroundRole).isValid());
    }

    void folderDropMovesOnlyWithoutCtrl_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("move") << false;
        QTest::newRow("Ctrl: folders are not copied") << true;
    }
    void folderDropMovesOnlyWithoutCtrl()
    {
        QFETCH(bool, ctrl);
        std::unique_ptr<QMimeData> data(FolderDrag::MakeMimeData(m_apple));
        // With Ctrl the hover is accepted as well; the difference shows only in what the drop
        // does.
        QVERIFY(hover(data.get(), Target::Banana, ctrl).accepted);
        drop(data.get(), Target::Banana, ctrl);
        QCOMPARE(tree()->GetDropHighlightFolderID(), INVALID_FOLDER_ID);
        if (ctrl) {
            QCOMPARE(ParentOf(m_apple), folders()->GetRootFolderID());
            // Delivers notifications that are still queued, so a move made by mistake would have
            // reached the tree before the next line looks at it.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(tree()->FindFolderItem(m_apple)->parent(), tree()->topLevelItem(0));
        } else {
            // The engine has moved the folder by the time the drop returns. The tree learns of it
            // through later notifications, so the checks on its items have to wait.
            QCOMPARE(ParentOf(m_apple), m_banana);
            // The tree follows the engine's notifications; the moved folder keeps its subfolder.
            QTRY_VERIFY(tree()->FindFolderItem(m_apple) &&
                        tree()->FindFolderItem(m_apple)->parent() == tree()->FindFolderItem(m_banana));
            QTRY_VERIFY(tree()->FindFolderItem(m_pip));
        }
        QVERIFY(AskedTexts().isEmpty());
    }

    void refusedFolderDropDoesNothing()
    {
        std::unique_ptr<QMimeData> data(FolderDrag::MakeMimeData(m_apple));
        QVERIFY(!hover(data.get(), Target::Pip, false).accepted);
        // The drop is sent although the hover was refused, so the drop handler must apply the rule
        // itself and not rely on the earlier answer.
        QVERIFY(!drop(data.get(), Target::Pip, false).accepted);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ParentOf(m_apple), folders()->GetRootFolderID());
        QVERIFY(AskedTexts().isEmpty());
    }

    void folderMoveRefusedAtDropTimeIsReported()
    {
        std::unique_ptr<QMimeData> data(FolderDrag::MakeMimeData(m_apple));
        QVERIFY(hover(data.get(), Target::Banana, false).accepted);
        // Between the hover and the drop the target gets a folder of the same name.
        QVERIFY(MakeFolder(m_banana, "apple") != INVALID_FOLDER_ID);
        // The answer to the message box is queued before the drop, since the box can come up while
        // the drop is handled or soon after it.
        MessageBoxScript::Push(IDOK);
        QVERIFY(!drop(data.get(), Target::Banana, false).accepted);
        // Waits because the report need not appear before the drop returns. The unaccepted drop
        // tells the drag source that nothing was moved.
        QTRY_COMPARE(AskedTexts(), QStringList{"Could not move folder(s)."});
        QCOMPARE(ParentOf(m_apple), folders()->GetRootFolderID());
    }

    void messageHoverFollowsTheRules_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("ordinary folder") << Target::Banana << false << true;
        QTest::newRow("ordinary folder, Ctrl shows copy") << Target::Banana << true << true;
        QTest::newRow("the root") << Target::Root << false << false;
        QTest::newRow("the Outbox") << Target::Outbox << false << false;
        // Ctrl turns the move into a copy, but the Outbox takes neither.
        QTest::newRow("the Outbox with Ctrl") << Target::Outbox << true << false;
        QTest::newRow("the folder they are in") << Target::Inbox << false << false;
        QTest::newRow("below the last item") << Target::Below << false << false;
    }
    void messageHoverFollowsTheRules()
    {
        QFETCH(Target, target);
        QFETCH(bool, ctrl);
        QFETCH(bool, allowed);
        std::unique_ptr<QMimeData> data = messages(m_inboxMessages);
        const Answer a = hover(data.get(), target, ctrl);
        QCOMPARE(a.accepted, allowed);
        if (allowed)
            QCOMPARE(a.action, ctrl ? Qt::CopyAction : Qt::MoveAction);
        QCOMPARE(tree()->GetDropHighlightFolderID(), allowed ? folderOf(target) : INVALID_FOLDER_ID);
        // Says that a drop is accepted only where the table allows it; for an allowed row either
        // answer passes. On those rows the messages really are dropped, and cleanup then checks
        // that no wait cursor remains.
        QVERIFY(!drop(data.get(), target, ctrl).accepted || allowed);
    }

    void messageDropMovesOrCopiesByTheKeysAtTheDrop_data()
    {
        QTest::addColumn<bool>("hoverCtrl");
        QTest::addColumn<bool>("dropCtrl");
        QTest::newRow("move") << false << false;
        QTest::newRow("Ctrl held: copy") << true << true;
        // The hover showed a copy, but the keys held at the drop decide, so the messages must
        // leave the Inbox.
        QTest::newRow("Ctrl released before the drop: move") << true << false;
    }
    void messageDropMovesOrCopiesByTheKeysAtTheDrop()
    {
        QFETCH(bool, hoverCtrl);
        QFETCH(bool, dropCtrl);
        // The first and the third message, so that a move leaves exactly the middle one behind.
        // Taken from a sorted list, they are in sorted order too.
        const std::vector<MessageID> dragged{m_inboxMessages[0], m_inboxMessages[2]};
        std::unique_ptr<QMimeData> data = messages(dragged);
        QVERIFY(hover(data.get(), Target::Banana, hoverCtrl).accepted);
        const Answer a = drop(data.get(), Target::Banana, dropCtrl);
        QVERIFY(a.accepted);
        QCOMPARE(a.action, dropCtrl ? Qt::CopyAction : Qt::MoveAction);
        // The wait cursor lasts until the engine's completion reaches the tree.
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                 Qt::WaitCursor);
        // The cursor goes back through an event, so the loop has to run. Only then is the worker
        // waited for and the content of the folders compared.
        QTRY_COMPARE(QApplication::overrideCursor(), nullptr);
        GetMessageMgr()->WaitForWorker();
        QCOMPARE(GetMessageMgr()->GetMessageIDs(m_banana).size(), dragged.size());
        if (dropCtrl) {
            // After a copy the Inbox still has all its messages. For the target only the number is
            // checked, since the ids of the copies are not known here.
            QCOMPARE(Ids(inbox()), m_inboxMessages);
        } else {
            QCOMPARE(Ids(inbox()), std::vector<MessageID>{m_inboxMessages[1]});
            QCOMPARE(Ids(m_banana), dragged); // a moved message keeps its id
        }
    }

    void dataOfAnotherProgramIsRefused_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("folderWords");
        QTest::newRow("messages") << QString(MessageDrag::kFormat) << false;
        QTest::newRow("folder") << QString(FolderDrag::kFormat) << true;
        QTest::newRow("neither format") << QStringLiteral("text/plain") << false;
    }
    void dataOfAnotherProgramIsRefused()
    {
        QFETCH(QString, format);
        QFETCH(bool, folderWords);
        // Ids that are valid here, so only the origin can make the difference.
        const std::vector<quint32> words = folderWords ? std::vector<quint32>{m_apple}
                                                       : std::vector<quint32>{inbox(), 1, m_inboxMessages[0]};
        std::unique_ptr<QMimeData> data(ForeignData(format.toLatin1().constData(), words));
        // Enter, move and drop are sent and checked one by one, since each handler must refuse
        // foreign data without help from the others.
        QVERIFY(!send(QEvent::DragEnter, data.get(), pointOf(Target::Banana), false).accepted);
        QVERIFY(!send(QEvent::DragMove, data.get(), pointOf(Target::Banana), false).accepted);
        QVERIFY(!drop(data.get(), Target::Banana, false).accepted);
        QCOMPARE(tree()->GetDropHighlightFolderID(), INVALID_FOLDER_ID);
        // Lets any work that was started by mistake finish first, so that the unchanged folders
        // below really mean something.
        GetMessageMgr()->WaitForWorker();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(Ids(inbox()), m_inboxMessages);
        QCOMPARE(ParentOf(m_apple), folders()->GetRootFolderID());
        MessageDrag::TMessagesRecord record;
        // The reader refuses the data as well, so the origin check does not rest on the tree
        // alone.
        QVERIFY(!MessageDrag::ReadMimeData(data.get(), record));
    }

    void selectOnlyTreeIsNeitherSourceNorTarget()
    {
        CMailFolderTreeCtrl picker;
        picker.resize(260, 420);
        picker.show();
        // The first argument is true here, while the tree from init gets false. This picker must
        // offer no drag data and take none.
        picker.InitializeTree(true, m_banana, nullptr);
        QTRY_VERIFY(picker.FindFolderItem(m_banana));
        picker.expandAll();
        QCOMPARE(picker.MakeDragMimeData(), nullptr);
        std::unique_ptr<QMimeData> data = messages(m_inboxMessages);
        const QRect r = picker.visualItemRect(picker.FindFolderItem(m_banana));
        // The events are built by hand because send goes to the main tree's viewport. The same
        // messages over banana are accepted there.
        QDragEnterEvent enter(r.center(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(picker.viewport(), &enter);
        QDragMoveEvent move(r.center(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(picker.viewport(), &move);
        QVERIFY(!enter.isAccepted());
        QVERIFY(!move.isAccepted());
        QCOMPARE(picker.GetDropHighlightFolderID(), INVALID_FOLDER_ID);
    }

    void treeDragCarriesThePressedFolder()
    {
        // A press and release without movement in between, so no real drag starts. The data is
        // then asked for directly.
        QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, pointOf(Target::Pip));
        QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, pointOf(Target::Pip));
        std::unique_ptr<QMimeData> data(tree()->MakeDragMimeData());
        FolderID folder = INVALID_FOLDER_ID;
        QVERIFY(FolderDrag::ReadMimeData(data.get(), folder));
        QCOMPARE(folder, m_pip);
        // A folder record is not a messages record.
        MessageDrag::TMessagesRecord record;
        // Both formats are read by their own function, and a folder record must not pass for a
        // list of messages.
        QVERIFY(!MessageDrag::ReadMimeData(data.get(), record));
    }

    void listDragCarriesTheSelectionOrThePressedRow_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QList<int>>("draggedRows");
        // Rows 0, 1 and 2 are selected before the press. Row 2 is one of them, so all three go
        // along; row 4 in the next line is not, so it goes by itself.
        QTest::newRow("a selected row takes the whole selection") << 2 << QList<int>{0, 1, 2};
        QTest::newRow("an unselected row goes alone") << 4 << QList<int>{4};
    }
    void listDragCarriesTheSelectionOrThePressedRow()
    {
        QFETCH(int, pressed);
        QFETCH(QList<int>, draggedRows);
        QWidget parent;
        CMessageListCtrl* list = listOfFive(parent);
        QAbstractItemModelTester tester(list->GetModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        list->SetFolder(inbox());
        QTRY_COMPARE(list->GetItemCount(), 5);
        // Clears whatever loading the folder may have selected, so that exactly the three rows
        // added below are selected.
        list->SelectNone();
        for (int row : {0, 1, 2})
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);

        MessageDrag::TMessagesRecord record;
        QVERIFY(list->PrepareDragRecord(pressed, record));
        std::vector<MessageID> expected;
        for (int row : draggedRows)
            expected.push_back(list->GetMessageInfo(row)->GetMessageID());
        QCOMPARE(record.folder, inbox());
        QCOMPARE(record.ids, expected);
        // Preparing the drag also sets the selection to what is dragged: pressing row 4 replaces
        // rows 0 to 2 with row 4 alone.
        QCOMPARE(list->SelectedRows(), std::vector<int>(draggedRows.begin(), draggedRows.end()));

        // What the drag offers reads back whole in this process.
        std::unique_ptr<QMimeData> data(MessageDrag::MakeMimeData(record));
        MessageDrag::TMessagesRecord back;
        QVERIFY(MessageDrag::ReadMimeData(data.get(), back));
        QCOMPARE(back.ids, expected);
        // The five messages are rows 0 to 4, so row 5 is just past the end and gives no record.
        QVERIFY(!list->PrepareDragRecord(5, record));
    }

    // After messages leave by drag and drop the list selects the message that followed them, as
    // after Delete; a copy leaves the selection alone. The drop reaches the tree as a real drop
    // does, and the list hears the drag's end with the action QDrag::exec hands back to it.
    void listSelectsTheNextMessageAfterAMoveDrop_data()
    {
        QTest::addColumn<QList<int>>("dragged");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QList<int>>("selectedAfter");
        QTest::newRow("one in the middle: the next one") << QList<int>{1} << false << QList<int>{1};
        // Rows 0 and 1 go, and the old row 2 moves up to row 0, which is then the one selected.
        QTest::newRow("the top two: the one after them") << QList<int>{0, 1} << false << QList<int>{0};
        QTest::newRow("the last: the new last") << QList<int>{4} << false << QList<int>{3};
        // Nothing follows the last two, so the selection falls back to the last of the three that
        // remain, row 2.
        QTest::newRow("the last two: the new last") << QList<int>{3, 4} << false << QList<int>{2};
        QTest::newRow("a copy keeps the selection") << QList<int>{1, 2} << true << QList<int>{1, 2};
    }
    void listSelectsTheNextMessageAfterAMoveDrop()
    {
        QFETCH(QList<int>, dragged);
        QFETCH(bool, copy);
        QFETCH(QList<int>, selectedAfter);
        QWidget parent;
        CMessageListCtrl* list = listOfFive(parent);
        list->SetFolder(inbox());
        QTRY_COMPARE(list->GetItemCount(), 5);
        // The ids by row from before the drop. Rows shift when messages leave, so the end result
        // can be checked only against the ids.
        std::vector<MessageID> rows;
        rows.reserve(5);
        for (int r = 0; r < 5; ++r)
            rows.push_back(list->GetMessageInfo(r)->GetMessageID());
        list->SelectNone();
        for (int row : dragged)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);

        MessageDrag::TMessagesRecord record;
        // The pressed row is itself selected, so the record takes every dragged row and not just
        // this one.
        QVERIFY(list->PrepareDragRecord(dragged.front(), record));
        // Has to be worked out before the drop, while the rows being dragged are still in the
        // list.
        const int after = list->RowToSelectAfter(list->SelectedRows());
        std::unique_ptr<QMimeData> data(MessageDrag::MakeMimeData(record));
        QVERIFY(hover(data.get(), Target::Banana, copy).accepted);
        const Answer a = drop(data.get(), Target::Banana, copy);
        QVERIFY(a.accepted);
        // Passes on the action the tree settled on, which tells the list whether the messages were
        // moved or copied.
        list->OnDragFinished(record, after, a.action);
        QTRY_COMPARE(QApplication::overrideCursor(), nullptr);
        GetMessageMgr()->WaitForWorker();
        QTRY_COMPARE(list->GetItemCount(), copy ? 5 : 5 - int(dragged.size()));
        QTRY_COMPARE(list->SelectedRows(), std::vector<int>(selectedAfter.begin(), selectedAfter.end()));
        // The message selected is the one that followed the moved ones (or the new last).
        std::vector<MessageID> left;
        // The list as it should be afterwards. With rows 0 and 1 moved it holds the old rows 2, 3
        // and 4, so the selected row 0 must show the id of the old row 2.
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (copy || !dragged.contains(int(r)))
                left.push_back(rows[r]);
        for (int row : selectedAfter)
            QCOMPARE(list->GetMessageInfo(row)->GetMessageID(), left[std::size_t(row)]);
        // After a move the current row has to follow the selection, so that the keyboard carries
        // on from there.
        if (!copy)
            QCOMPARE(list->currentIndex().row(), selectedAfter.front());
    }
};

// The tests show widgets, so a full QApplication is created for them.
QTEST_MAIN(TestDragDrop)
#include "tst_dragdrop.moc"
