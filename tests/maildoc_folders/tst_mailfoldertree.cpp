// The folder tree on a real store: filled by the engine's enumeration, kept current by its
// notifications, and the folder operations of its context menu and of the Folder menu.

#include "FolderTestFixture.h"
#include "maildoc/folders/CMailFolderTreeCtrlContextMenuHandler.h"
#include "maildoc/folders/CMailFolderTreeView.h"
#include "maildoc/folders/FolderTreeMessages.h"
#include "maileng/Notifications.h"

#include <QAbstractItemModelTester>

using namespace FolderTest;

namespace {
// Counts the calls and leaves the Trash alone, so a test can tell "yes" from "no" by the number
// instead of by what happened to the mail.
class CHandler : public CMailFolderTreeCtrlContextMenuHandler
{
public:
    int emptied = 0;
    void OnEmptyTrash() override { ++emptied; }
};

// Where the user clicks on an item: its label, beside it on the same row, or its button.
QPoint OnLabel(const QTreeWidget* tree, const QTreeWidgetItem* item)
{
    // The row's rectangle, in viewport coordinates, starts after the indentation, so the point has
    // to skip the icon and go 8 pixels further to land on the text. The label must be wider than
    // that for the click to hit it.
    const QRect r = tree->visualItemRect(item);
    return QPoint(r.left() + CMailFolderTreeCtrl::kIconWidth + 8, r.center().y());
}
QPoint BesideLabel(const QTreeWidget* tree, const QTreeWidgetItem* item)
{
    const QRect r = tree->visualItemRect(item);
    // Four pixels inside the row's right edge. This misses the label as long as the name ends
    // before that point, which the short fixture names do in the 260-pixel pane that openTree()
    // sets up.
    return QPoint(r.right() - 4, r.center().y());
}
QPoint OnButton(const QTreeWidget* tree, const QTreeWidgetItem* item)
{
    const QRect r = tree->visualItemRect(item);
    // Half an indentation to the left of the item is the middle of its branch button: with a row
    // starting at x = 40 and an indentation of 20, the click goes to x = 30.
    return QPoint(r.left() - tree->indentation() / 2, r.center().y());
}

std::string NameOf(FolderID id)
{
    TFolderInfo info;
    // An id the engine cannot read gives an empty string, so comparing it with a visible label
    // fails the test instead of passing unnoticed.
    return GetMailFolderTree()->GetFolderInfo(id, info) ? info.name : std::string();
}
} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of its data
// table, so every row starts with a new store holding the same four ordinary folders. Tests
// therefore rename, move and delete folders without restoring them.
class TestMailFolderTree : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Both the parent of the view and the window the view notifies. Tests read the recorded
    // messages and their parameters from it.
    std::unique_ptr<CRecorder> m_frame;
    // Checks the tree's model on each change and reports inconsistencies as test failures. It must
    // be released before the tree whose model it watches.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // Not owned here: the view dies with m_frame, so the pointer is cleared right after the frame
    // is reset.
    CMailFolderTreeView* m_view = nullptr;
    CHandler m_handler;
    // Never reset between tests, so each init() starts the component under a new name: "tree1",
    // "tree2" and so on.
    int m_profiles = 0;
    // Ordinary folders of the fixture store.
    FolderID m_apple = INVALID_FOLDER_ID, m_banana = INVALID_FOLDER_ID, m_cherry = INVALID_FOLDER_ID;
    FolderID m_pip = INVALID_FOLDER_ID; // below apple

    CMailFolderTreeCtrl* tree() const { return m_view->GetTreeCtrl(); }
    CMailFolderTree* folders() const { return GetMailFolderTree(); }
    // Looks the item up again on each call, and gives null once the folder is not in the tree.
    // Tests use that null as the sign of a deletion. Don't keep the pointer across a move or
    // delete, since the item may be replaced.
    QTreeWidgetItem* item(FolderID id) const { return tree()->FindFolderItem(id); }
    QTreeWidgetItem* root() const { return tree()->topLevelItem(0); }

    // The mailbox's pane: a view in the recording frame, filled and loaded.
    void openTree(FolderID initial = INVALID_FOLDER_ID)
    {
        // Called by the tests themselves and not by init(), because several of them must first put
        // mail or folders into the store that the enumeration is to find.
        m_view = new CMailFolderTreeView(nullptr, m_frame.get());
        m_view->SetNotifyWnd(m_frame.get());
        m_view->setGeometry(0, 0, 260, 420);
        m_frame->resize(260, 420);
        m_frame->show();
        // Attached before the filling starts, so that the insertions made during the enumeration
        // are checked too.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            tree()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The filling arrives through notifications after this call returns, so the next line runs
        // the event loop until the loaded message has been recorded. The count of 1 relies on the
        // new frame that init() makes. A failure there leaves this helper but not the calling
        // test.
        m_view->InitializeTree(false, initial, &m_handler);
        QTRY_COMPARE(m_frame->Count(WM_MBX_FOLDERS_LOADED), 1);
    }

    // Right-presses at pos; `act` gets the menu while it is open.
    void rightPress(QPoint pos, const std::function<void(QMenu*)>& act)
    {
        bool opened = false;
        // Has to be set up before the press, because the menu opens and is finished with while
        // mousePress() is still running. That is also why `opened` is checked straight afterwards
        // without waiting. `act` must close the menu or choose an entry, or the press would not
        // return.
        WhenPopupOpens([&opened, act](QMenu* m) {
            opened = true;
            act(m);
        });
        QTest::mousePress(tree()->viewport(), Qt::RightButton, {}, pos);
        QVERIFY(opened);
    }

    // Every item shows its folder and the map leads back to it; every folder of the store shows.
    void verifyFolderMap()
    {
        QCOMPARE(tree()->topLevelItemCount(), 1);
        QCOMPARE(CMailFolderTreeCtrl::GetItemFolderID(root()), folders()->GetRootFolderID());
        QCOMPARE(tree()->FindFolderItem(folders()->GetRootFolderID()), root());
        verifyFolderMap(root(), folders()->GetRootFolderID());
    }
    // Walks items and store side by side. The equal counts show that no folder is missing or
    // surplus on a level, and the lookup on each item shows that no id appears twice: if a folder
    // had two items, both would carry its id, but the map could lead back to one of them only. The
    // order of the siblings is not compared here; tests use ChildNames() for that.
    void verifyFolderMap(const QTreeWidgetItem* parent, FolderID parentId)
    {
        const std::vector<TFolderInfo> kids = folders()->GetChildFolders(parentId);
        QCOMPARE(parent->childCount(), int(kids.size()));
        for (int i = 0; i < parent->childCount(); ++i) {
            const QTreeWidgetItem* child = parent->child(i);
            const FolderID id = CMailFolderTreeCtrl::GetItemFolderID(child);
            QCOMPARE(tree()->FindFolderItem(id), child);
            QCOMPARE(child->text(0).toStdString(), NameOf(id));
            // The child's id becomes the parent id of the next level. A failed check returns from
            // its own level only, so the levels above go on comparing.
            verifyFolderMap(child, id);
        }
    }

private slots:
    // The order matters: the component needs the host, and the folders need the running component.
    // They exist before any tree does, so a test sees them through the enumeration and not as live
    // additions.
    void init()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(StartComponent("tree" + std::to_string(++m_profiles)));
        const FolderID r = folders()->GetRootFolderID();
        // Made in an order unlike the display order.
        m_cherry = MakeFolder(r, "cherry");
        // The three names also differ in case on purpose: by character code "Banana" (B is 66)
        // comes before "apple" (a is 97), which a sort ignoring case would turn round.
        m_apple = MakeFolder(r, "apple");
        m_banana = MakeFolder(r, "Banana");
        m_pip = MakeFolder(m_apple, "pip");
        QVERIFY(m_pip != INVALID_FOLDER_ID && m_banana != INVALID_FOLDER_ID);
        m_frame = std::make_unique<CRecorder>();
        // The handler is a member that outlives the single test, so its count has to be cleared by
        // hand.
        m_handler.emptied = 0;
    }
    void cleanup()
    {
        // Undoes init() from the top down: first the tester that watches the model, then the frame
        // with the view, and only then the component, because the tree still unregisters from it
        // while being destroyed. The host goes last.
        m_tester.reset();
        m_frame.reset(); // with the view, which unregisters its tree
        m_view = nullptr;
        StopComponent();
        m_host.reset();
    }

    void enumerationFillsInDisplayOrderAndSelectsInbox()
    {
        openTree();
        QCOMPARE(tree()->topLevelItemCount(), 1);
        QCOMPARE(CMailFolderTreeCtrl::GetItemFolderID(root()), folders()->GetRootFolderID());
        QVERIFY(root()->isExpanded());
        QStringList expected;
        // Special folders are shown in the numeric order of their kinds, whatever their names are,
        // so the loop over the kinds gives the expected order directly.
        for (std::uint32_t kind = FK_INBOX; kind <= FK_JUNK; ++kind)
            expected << QString::fromStdString(NameOf(folders()->GetSpecialFolderID(kind)));
        // Ordinary folders follow the special ones and are sorted by character code, so upper case
        // comes before lower case.
        expected << "Banana"
                 << "apple"
                 << "cherry";
        QCOMPARE(ChildNames(root()), expected);
        verifyFolderMap();
        // A failed check inside verifyFolderMap() returns from that helper only; without this test
        // the function would run on with a broken tree.
        if (QTest::currentTestFailed())
            return;
        const FolderID inbox = folders()->GetInboxFolderID();
        QCOMPARE(tree()->GetSelectedFolderID(), inbox);
        // Compares the whole list of selection messages, so the Inbox must be announced exactly
        // once, with no passing selection of another folder before it.
        QCOMPARE(m_frame->Params(WM_MBX_FOLDER_SELECTED), std::vector<std::intptr_t>{inbox});
    }

    void initialFolderWinsOverInbox()
    {
        openTree(m_pip);
        QCOMPARE(tree()->GetSelectedFolderID(), m_pip);
        QCOMPARE(m_frame->Params(WM_MBX_FOLDER_SELECTED), std::vector<std::intptr_t>{m_pip});
    }

    void fillingTwiceShowsEachFolderOnce()
    {
        // Built by hand, since openTree() would wait for the first filling to finish and the two
        // would no longer overlap.
        m_view = new CMailFolderTreeView(nullptr, m_frame.get());
        m_view->SetNotifyWnd(m_frame.get());
        // The second fill starts before the first one's notifications arrive.
        m_view->InitializeTree(false, INVALID_FOLDER_ID, &m_handler);
        m_view->InitializeTree(false, INVALID_FOLDER_ID, &m_handler);
        // Two starts must end in one loaded message, one item per folder and one selection
        // message, so the interrupted filling may leave neither items nor messages behind.
        QTRY_COMPARE(m_frame->Count(WM_MBX_FOLDERS_LOADED), 1);
        verifyFolderMap();
        QCOMPARE(m_frame->Count(WM_MBX_FOLDER_SELECTED), 1);
    }

    // A hand-made enumeration of real folders, in a scrambled order and without an Inbox: the
    // tree sorts each level itself and falls back to the root.
    void scrambledEnumerationWithoutInbox()
    {
        CMailFolderTreeCtrl ctrl;
        QAbstractItemModelTester tester(ctrl.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Hands the tree one notification directly, without the engine's queue. The record is a
        // local variable passed by address, so it is valid during the call only. The result -1
        // means the test could not read the folder, which keeps it apart from the tree's own
        // answers: 0 for accepted, 1 for a step it cannot take.
        auto send = [&ctrl](std::uint32_t msg, FolderID id = INVALID_FOLDER_ID) {
            TFolderInfo info;
            if (id != INVALID_FOLDER_ID && !GetMailFolderTree()->GetFolderInfo(id, info))
                return std::intptr_t(-1);
            return ctrl.OnEngineMessage(msg, 0,
                                        id == INVALID_FOLDER_ID ? 0 : reinterpret_cast<std::intptr_t>(&info));
        };
        QCOMPARE(send(WM_ME_FOLDER_ENUM_DOWN), std::intptr_t(1)); // nothing inserted yet
        QCOMPARE(send(WM_ME_FOLDER_ENUM_UP), std::intptr_t(1));   // no level to leave
        QCOMPARE(send(WM_ME_FOLDER_ENUMERATED, folders()->GetRootFolderID()), std::intptr_t(0));
        QCOMPARE(send(WM_ME_FOLDER_ENUM_DOWN), std::intptr_t(0));
        // "apple" has to come last here, because the next step down goes below the folder
        // enumerated last, and "pip" belongs under "apple".
        for (FolderID id : {m_cherry, m_apple})
            send(WM_ME_FOLDER_ENUMERATED, id);
        QCOMPARE(send(WM_ME_FOLDER_ENUM_DOWN), std::intptr_t(0));
        QCOMPARE(send(WM_ME_FOLDER_ENUMERATED, m_pip), std::intptr_t(0));
        QCOMPARE(send(WM_ME_FOLDER_ENUM_UP), std::intptr_t(0));
        // After the step up these are again children of the root. The level now has received
        // cherry, apple, Drafts, Banana, Trash, Junk, which matches neither the order by kind nor
        // the order by name.
        for (FolderID id : {folders()->GetDraftsFolderID(), m_banana, folders()->GetTrashFolderID(),
                            folders()->GetJunkFolderID()})
            send(WM_ME_FOLDER_ENUMERATED, id);
        QCOMPARE(send(WM_ME_FOLDER_ENUM_UP), std::intptr_t(1)); // back at the top
        send(WM_ME_FOLDER_ENUM_DONE);

        const QStringList expected = {QString::fromStdString(NameOf(folders()->GetTrashFolderID())),
                                      QString::fromStdString(NameOf(folders()->GetDraftsFolderID())),
                                      QString::fromStdString(NameOf(folders()->GetJunkFolderID())),
                                      "Banana",
                                      "apple",
                                      "cherry"};
        QCOMPARE(ChildNames(ctrl.topLevelItem(0)), expected);
        // With no Inbox sent and no initial folder given, the root is what remains to be selected.
        QCOMPARE(ctrl.GetSelectedFolderID(), folders()->GetRootFolderID());
        QVERIFY(ctrl.topLevelItem(0)->isExpanded());
    }

    // Each pair is compared in both directions. Two times false means the folders count as equal,
    // which a sort needs for a folder compared with itself; true both ways would be a
    // contradiction.
    void folderOrder_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("firstBefore");
        QTest::addColumn<bool>("secondBefore");
        QTest::newRow("upper case before lower") << "apple"
                                                 << "Banana" << false << true;
        QTest::newRow("by name") << "apple"
                                 << "cherry" << true << false;
        QTest::newRow("Trash before Drafts") << "Trash"
                                             << "Drafts" << true << false;
        QTest::newRow("Junk before ordinary") << "Banana"
                                              << "Junk" << false << true;
        QTest::newRow("root before Inbox") << "root"
                                           << "Inbox" << true << false;
        QTest::newRow("same folder") << "apple"
                                     << "apple" << false << false;
        // "gone" stands for an id that no folder of the store has, so its record cannot be read.
        // Neither side may then come before the other.
        QTest::newRow("unreadable record compares equal") << "apple"
                                                          << "gone" << false << false;
    }
    void folderOrder()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, firstBefore);
        QFETCH(bool, secondBefore);
        const std::map<QString, FolderID> ids = {{"apple", m_apple},
                                                 {"Banana", m_banana},
                                                 {"cherry", m_cherry},
                                                 {"Trash", folders()->GetTrashFolderID()},
                                                 {"Drafts", folders()->GetDraftsFolderID()},
                                                 {"Junk", folders()->GetJunkFolderID()},
                                                 {"root", folders()->GetRootFolderID()},
                                                 {"Inbox", folders()->GetInboxFolderID()},
                                                 {"gone", 0xFFFFFFF0u}};
        // The control stays empty: the comparison works from the folder records in the engine and
        // needs no items.
        CMailFolderTreeCtrl ctrl;
        QCOMPARE(ctrl.FolderLessThan(ids.at(first), ids.at(second)), firstBefore);
        QCOMPARE(ctrl.FolderLessThan(ids.at(second), ids.at(first)), secondBefore);
    }

    void boldFollowsUnreadCount()
    {
        const FolderID inbox = folders()->GetInboxFolderID();
        // Mail is added before the tree opens, so the first checks cover the counts that come with
        // the enumeration. The later ones cover changes reported while the tree is open.
        const MessageID first = AddMessage(m_banana);
        const MessageID second = AddMessage(m_banana);
        AddMessage(m_cherry, false);
        openTree();
        QVERIFY(item(m_banana)->font(0).bold());
        QVERIFY(!item(m_cherry)->font(0).bold()); // read mail only
        QVERIFY(!item(inbox)->font(0).bold());
        QVERIFY(!root()->font(0).bold());

        QVERIFY(GetMessageMgr()->MarkMessage(m_banana, first, false));
        // Waiting for the message first matters: the item was bold before the change, so the next
        // check would prove nothing if it ran before the tree had heard of it. Two unread messages
        // become one here, then none.
        QTRY_VERIFY(!m_frame->Params(WM_MBX_UNREAD_CHANGED).empty());
        QVERIFY(item(m_banana)->font(0).bold()); // one unread left
        QVERIFY(GetMessageMgr()->MarkMessage(m_banana, second, false));
        QTRY_VERIFY(!item(m_banana)->font(0).bold());
        // The whole record so far may name no folder but Banana, so the filling itself and the
        // read mail in cherry must not have been reported as changes.
        for (std::intptr_t id : m_frame->Params(WM_MBX_UNREAD_CHANGED))
            QCOMPARE(FolderID(id), m_banana);

        AddMessage(inbox);
        QTRY_VERIFY(item(inbox)->font(0).bold());
        QCOMPARE(FolderID(m_frame->Params(WM_MBX_UNREAD_CHANGED).back()), inbox);
    }

    void liveAddRenameDeleteFromEngine()
    {
        openTree();
        const FolderID inbox = folders()->GetInboxFolderID();
        const FolderID work = MakeFolder(inbox, "work");
        const FolderID archive = MakeFolder(inbox, "Archive");
        QTRY_COMPARE(ChildNames(item(inbox)), QStringList({"Archive", "work"}));
        // The Inbox had no children when the tree was filled, and nothing in this test expands it,
        // so the tree must open it when its first subfolder arrives.
        QVERIFY(item(inbox)->isExpanded());
        QVERIFY(!item(work)->font(0).bold());

        QVERIFY(folders()->RenameFolder(m_cherry, "Aardvark"));
        QTRY_COMPARE(item(m_cherry)->text(0), QStringLiteral("Aardvark"));
        // Skips the six special folders in front. The renamed folder has to move from the last
        // place to the first ordinary one, since "Aardvark" sorts before "Banana".
        QCOMPARE(ChildNames(root()).mid(6), QStringList({"Aardvark", "Banana", "apple"}));

        // Deleting a folder with a subtree forgets every id in it.
        QVERIFY(folders()->DeleteFolder(m_apple));
        QTRY_VERIFY(!item(m_apple));
        QVERIFY(!item(m_pip));
        // A moved folder arrives under its new parent with its subtree.
        QVERIFY(folders()->MoveFolder(archive, m_banana));
        // The item may be missing for a moment between leaving the old parent and appearing under
        // the new one, so the condition tests for null before asking for the parent.
        QTRY_VERIFY(item(archive) && item(archive)->parent() == item(m_banana));
        verifyFolderMap();

        // Deleting the selected folder moves the selection, and the list is told where.
        tree()->setCurrentItem(item(archive));
        // "Archive" was moved below "Banana" above, so this deletes the selected folder through
        // its parent. Which folder is selected next is left open; it must have an item, and the
        // last selection message must name it.
        QVERIFY(folders()->DeleteFolder(m_banana));
        QTRY_VERIFY(!item(m_banana) && !item(archive));
        const FolderID now = tree()->GetSelectedFolderID();
        QVERIFY(item(now));
        QCOMPARE(FolderID(m_frame->Params(WM_MBX_FOLDER_SELECTED).back()), now);
    }

    void rootCannotBeCollapsed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click on the button") << "click";
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("left key") << "left";
        QTest::newRow("minus key") << "minus";
    }
    void rootCannotBeCollapsed()
    {
        QFETCH(QString, how);
        openTree();
        // The control case needs something to collapse: "apple" has the child "pip", and it has to
        // be open first.
        item(m_apple)->setExpanded(true);
        // Runs the same gesture on both items. The run on "apple" proves that the gesture does
        // collapse an item, without which an open root afterwards would mean nothing.
        auto collapse = [&](QTreeWidgetItem* it) {
            if (how == "click") {
                QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, OnButton(tree(), it));
            } else if (how == "double-click") {
                // As a mouse sends it: a click, then the second press as a double-click.
                QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, OnLabel(tree(), it));
                QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, OnLabel(tree(), it));
                QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, OnLabel(tree(), it));
            } else {
                // Key presses act on the current item, so it has to be set first; the mouse
                // gestures find their item by position.
                tree()->setCurrentItem(it);
                QTest::keyClick(tree(), how == "left" ? Qt::Key_Left : Qt::Key_Minus);
            }
        };
        // The same gesture collapses an ordinary folder...
        collapse(item(m_apple));
        QVERIFY(!item(m_apple)->isExpanded());
        // ...and not the root.
        collapse(root());
        QVERIFY(root()->isExpanded());
    }

    void contextMenuSelectionIsTemporary()
    {
        openTree();
        const FolderID inbox = folders()->GetInboxFolderID();
        const FolderID trash = folders()->GetTrashFolderID();
        // Drops the selection message from the filling, so that what is recorded from here on
        // comes from the two menus.
        m_frame->log.clear();
        FolderID selectedWhileOpen = INVALID_FOLDER_ID;
        rightPress(OnLabel(tree(), item(trash)), [&](QMenu* menu) {
            selectedWhileOpen = tree()->GetSelectedFolderID();
            menu->close();
        });
        QCOMPARE(selectedWhileOpen, trash);
        QCOMPARE(tree()->GetSelectedFolderID(), inbox);
        // Delivers anything still queued before counting, so that a late selection message would
        // be caught.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_frame->Count(WM_MBX_FOLDER_SELECTED), 0);

        // "Open" selects it for real, and the list is told.
        rightPress(OnLabel(tree(), item(trash)), [](QMenu* menu) { ChooseInMenu(menu, "Open"); });
        // The log was empty up to now, so the recorded list must be this one message. The wait
        // allows for "Open" taking effect after the menu has closed.
        QTRY_COMPARE(tree()->GetSelectedFolderID(), trash);
        QCOMPARE(m_frame->Params(WM_MBX_FOLDER_SELECTED), std::vector<std::intptr_t>{trash});
    }

    void contextMenuEntries_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("trashHasMail");
        QTest::addColumn<QStringList>("entries");
        // The part that the root and the Trash share: these folders can take a new subfolder but
        // cannot be renamed, deleted or moved. In the lists "-" is a separator and "(off)" marks a
        // disabled entry.
        const QStringList tail = {"-", "Rename... (off)", "Delete (off)", "-", "Move... (off)",
                                  "-", "New Folder..."};
        QTest::newRow("root") << "root" << false << (QStringList{"Open (off)"} + tail);
        QTest::newRow("empty Trash") << "Trash" << false << (QStringList{"Open", "Empty Trash (off)"} + tail);
        QTest::newRow("Trash with mail") << "Trash" << true << (QStringList{"Open", "Empty Trash"} + tail);
        QTest::newRow("Outbox") << "Outbox" << false
                                << QStringList{
                                       "Open",          "-", "Rename... (off)",    "Delete (off)", "-",
                                       "Move... (off)", "-", "New Folder... (off)"};
        QTest::newRow("ordinary folder")
            << "apple" << false
            << QStringList{"Open", "-", "Rename...", "Delete", "-", "Move...", "-", "New Folder..."};
    }
    void contextMenuEntries()
    {
        QFETCH(QString, folder);
        QFETCH(bool, trashHasMail);
        QFETCH(QStringList, entries);
        // The message is added as already read, so "Empty Trash" must depend on there being mail
        // at all and not on the unread count.
        if (trashHasMail)
            AddMessage(folders()->GetTrashFolderID(), false);
        openTree();
        const std::map<QString, FolderID> ids = {{"root", folders()->GetRootFolderID()},
                                                 {"Trash", folders()->GetTrashFolderID()},
                                                 {"Outbox", folders()->GetOutboxFolderID()},
                                                 {"apple", m_apple}};
        QStringList shown;
        rightPress(OnLabel(tree(), item(ids.at(folder))), [&shown](QMenu* menu) {
            shown = MenuEntries(menu);
            menu->close();
        });
        QCOMPARE(shown, entries);
    }

    void besideTheLabelOnlyNewFolderWithParentPicker()
    {
        openTree();
        const FolderID inbox = folders()->GetInboxFolderID();
        QStringList shown;
        FolderID contextFolder = 0;
        // Three folders could be taken for the parent: "apple" on the clicked row, the selected
        // Inbox, and Banana from the dialog. Finding "Projects" under Banana shows that the dialog
        // decides, and that the leading blanks are cut off.
        DialogScript::Push(QStringLiteral("NewFolderDlg"), IDOK,
                           {{"name", "  Projects"}, {"parent", uint(m_banana)}});
        rightPress(BesideLabel(tree(), item(m_apple)), [&](QMenu* menu) {
            shown = MenuEntries(menu);
            contextFolder = tree()->GetContextFolderID();
            ChooseInMenu(menu, "New Folder...");
        });
        QCOMPARE(shown, QStringList{"New Folder..."});
        QCOMPARE(contextFolder, INVALID_FOLDER_ID);
        QCOMPARE(tree()->GetSelectedFolderID(), inbox);
        QTRY_COMPARE(ChildNames(item(m_banana)), QStringList{"Projects"});

        // This road leaves the same-name check to the engine, whose refusal is a failure.
        DialogScript::Push(QStringLiteral("NewFolderDlg"), IDOK,
                           {{"name", "Projects"}, {"parent", uint(m_banana)}});
        // The dialog is accepted and the message box then reports the engine's refusal. The text
        // differs from the one for a duplicate found beforehand, which shows which check stopped
        // it.
        MessageBoxScript::Push(IDOK);
        rightPress(BesideLabel(tree(), item(m_apple)),
                   [](QMenu* menu) { ChooseInMenu(menu, "New Folder..."); });
        QTRY_COMPARE(AskedTexts(), QStringList{"Could not create folder."});
    }

    void emptyTrash_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("emptied");
        QTest::newRow("yes") << IDYES << 1;
        QTest::newRow("no") << IDNO << 0;
    }
    void emptyTrash()
    {
        QFETCH(int, answer);
        QFETCH(int, emptied);
        // Without mail in the Trash the entry would be disabled and could not be chosen.
        AddMessage(folders()->GetTrashFolderID(), false);
        openTree();
        MessageBoxScript::Push(answer);
        rightPress(OnLabel(tree(), item(folders()->GetTrashFolderID())),
                   [](QMenu* menu) { ChooseInMenu(menu, "Empty Trash"); });
        QTRY_COMPARE(MessageBoxScript::AskedQuestions().size(), qsizetype(1));
        const MessageBoxScript::Asked asked = MessageBoxScript::AskedQuestions().front();
        QVERIFY(asked.text.startsWith(
            "Emptying the Trash permanently deletes all of the messages in the Trash.  Are"));
        QCOMPARE(asked.type, MB_YESNO | MB_ICONQUESTION);
        // The command reaches the handler once after "yes" and not at all after "no".
        QCOMPARE(m_handler.emptied, emptied);
    }

    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("nameAfter");
        QTest::newRow("a sibling's name") << "Banana"
                                          << "There is already a mail folder with this name."
                                          << "apple";
        // The folder's own name counts as taken too: typing "apple" for "apple" gets the same
        // message as a sibling's name.
        QTest::newRow("the unchanged name") << "apple"
                                            << "There is already a mail folder with this name."
                                            << "apple";
        // Nothing is left after trimming, so the rename is dropped without a message; an empty
        // message column means that no box is expected.
        QTest::newRow("blanks only") << "   "
                                     << ""
                                     << "apple";
        QTest::newRow("backslash behind blanks") << "  a\\b"
                                                 << "Folder names may not contain '\\' characters."
                                                 << "apple";
        QTest::newRow("trimmed and re-sorted") << "  Aardvark "
                                               << ""
                                               << "Aardvark";
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, nameAfter);
        openTree();
        DialogScript::Push(QStringLiteral("RenameFolderDlg"), IDOK, {{"name", typed}});
        if (!message.isEmpty())
            MessageBoxScript::Push(IDOK);
        rightPress(OnLabel(tree(), item(m_apple)), [](QMenu* menu) { ChooseInMenu(menu, "Rename..."); });
        // Wait for the dialog before looking at the label. In the rows where the name stays
        // "apple" the next comparison would already be true before the command had run.
        QTRY_COMPARE(DialogScript::TimesAsked(QStringLiteral("RenameFolderDlg")), 1);
        QTRY_COMPARE(item(m_apple)->text(0), nameAfter);
        QCOMPARE(QString::fromStdString(NameOf(m_apple)), nameAfter);
        QCOMPARE(AskedTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (nameAfter == "Aardvark")
            QCOMPARE(ChildNames(root()).mid(6), QStringList({"Aardvark", "Banana", "cherry"}));
    }

    void newFolderUnderSelection()
    {
        openTree();
        const FolderID inbox = folders()->GetInboxFolderID();
        // This road asks for a name only, through the same dialog as renaming; the parent is the
        // selected folder, here the Inbox that openTree() selected.
        DialogScript::Push(QStringLiteral("RenameFolderDlg"), IDOK, {{"name", "work"}});
        m_view->CreateFolderUnderSelection();
        QTRY_COMPARE(ChildNames(item(inbox)), QStringList{"work"});
        QVERIFY(item(inbox)->isExpanded());

        // Trimmed to "work", which exists under the Inbox by now. The duplicate is found before
        // the engine is asked, hence the specific message.
        DialogScript::Push(QStringLiteral("RenameFolderDlg"), IDOK, {{"name", "work "}});
        MessageBoxScript::Push(IDOK);
        m_view->CreateFolderUnderSelection();
        QCOMPARE(AskedTexts(), QStringList{"There is already a mail folder with this name."});

        // The Outbox takes no folders: no dialog at all.
        tree()->setCurrentItem(item(folders()->GetOutboxFolderID()));
        m_view->CreateFolderUnderSelection();
        // Two is the number from the calls above, so the call on the Outbox opened none.
        QCOMPARE(DialogScript::TimesAsked(QStringLiteral("RenameFolderDlg")), 2);
    }

    void deleteSelectedFolder_data()
    {
        QTest::addColumn<bool>("inTrash");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        const QString toTrash = "Are you sure you want to delete this folder and move all of the messages in "
                                "it into the Trash folder?";
        const QString permanent =
            "The selected folder will be permanently deleted.  There is no way to undo this "
            "action.  Are you sure you wish to delete this folder?";
        QTest::newRow("outside the Trash, yes") << false << IDYES << toTrash;
        QTest::newRow("outside the Trash, no") << false << IDNO << toTrash;
        QTest::newRow("inside the Trash, yes") << true << IDYES << permanent;
    }
    void deleteSelectedFolder()
    {
        QFETCH(bool, inTrash);
        QFETCH(int, answer);
        QFETCH(QString, question);
        // Moved before the tree opens, so the enumeration already shows it inside the Trash, with
        // "pip" below it. The location alone then changes the question from moving the messages to
        // deleting for good.
        if (inTrash)
            QVERIFY(folders()->MoveFolder(m_apple, folders()->GetTrashFolderID()));
        openTree();
        tree()->setCurrentItem(item(m_apple));
        MessageBoxScript::Push(answer);
        // The result tells whether the user agreed. The item itself goes later, with the engine's
        // notification, so its removal has to be waited for.
        QCOMPARE(m_view->DeleteSelectedFolder(), answer == IDYES);
        QCOMPARE(AskedTexts(), QStringList{question});
        if (answer == IDYES) {
            QTRY_VERIFY(!item(m_apple));
            QVERIFY(!item(m_pip));
        } else {
            // Delivers queued notifications first, so that a deletion carried out in spite of "no"
            // would show up here.
            QCoreApplication::sendPostedEvents();
            QVERIFY(item(m_apple) && item(m_pip));
        }
        // Special folders are never offered for deletion.
        tree()->setCurrentItem(item(folders()->GetInboxFolderID()));
        // Refused without asking: the number of questions stays at the one from above.
        QVERIFY(!m_view->DeleteSelectedFolder());
        QCOMPARE(AskedTexts().size(), qsizetype(1));
    }

    void moveSelectedFolder()
    {
        openTree();
        const FolderID inbox = folders()->GetInboxFolderID();
        tree()->setCurrentItem(item(m_apple));
        // A refused target is never returned: the scripted user has no other answer, so Cancel.
        DialogScript::Push(QStringLiteral("SelectFolderDlg"), IDOK, {{"folder", uint(m_pip)}});
        m_view->MoveSelectedFolder();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(item(m_apple)->parent(), root());

        DialogScript::Push(QStringLiteral("SelectFolderDlg"), IDOK, {{"folder", uint(inbox)}});
        m_view->MoveSelectedFolder();
        QTRY_VERIFY(item(m_apple) && item(m_apple)->parent() == item(inbox));
        // The subfolder has to follow its parent and still be found by its id after the move.
        QTRY_VERIFY(item(m_pip) && item(m_pip)->parent() == item(m_apple));
        QVERIFY(AskedTexts().isEmpty());
        QCOMPARE(DialogScript::TimesAsked(QStringLiteral("SelectFolderDlg")), 2);
    }
};

// Supplies main() with an application object, which the widgets need. The moc include below it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMailFolderTree)
#include "tst_mailfoldertree.moc"
