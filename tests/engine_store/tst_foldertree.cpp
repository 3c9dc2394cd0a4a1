/*
 * Exercises the folder tree against a real store: its first creation, enumeration order, change
 * notices, deletion, and the rules for names and moves. Every test that needs a store builds its
 * own fixture, makes folders through Create and then queries the tree again to see the effect.
 * Notices pass through a queue shared by the whole process, so a test has to call Drain before it
 * reads a recorder's log. Tests that care about one step's notices also drain or clear the log
 * beforehand, or the setup's notices could be mixed in. Rules and names are driven by tables, one
 * row per case.
 */
#include "StoreTestUtil.h"

#include <map>

class TestFolderTree : public QObject
{
    Q_OBJECT

private:
    // Creates a folder and returns its id (fails the test when it cannot).
    static FolderID Create(CMailFolderTree& t, FolderID parent, const std::string& name)
    {
        // The tree hands back a pointer to its own record; the id is copied out so that tests need
        // not hold on to the record.
        const TFolderInfo* info = nullptr;
        if (!t.CreateNewFolder(parent, name, &info) || !info)
            return INVALID_FOLDER_ID;
        return info->id;
    }

private slots:
    void firstOpenMakesRootAndSpecialFolders()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMailFolderTree& t = *fx.folders;
        const FolderID root = t.GetRootFolderID();
        TFolderInfo info;
        QVERIFY(t.GetFolderInfo(root, info));
        QCOMPARE(info.kind, std::uint32_t(FK_ROOT));
        QCOMPARE(t.GetParentFolderID(root), INVALID_FOLDER_ID);

        const std::vector<TFolderInfo> kids = t.GetChildFolders(root);
        const std::vector<std::string> names{"Inbox", "Outbox", "Trash", "Drafts", "Sent", "Junk"};
        QCOMPARE(kids.size(), names.size());
        // Position, kind and name are tied together here: index 0 must be "Inbox" with kind 1 and
        // index 5 "Junk" with kind 6. Reordering the kinds would therefore change both the display
        // order and this check.
        for (std::size_t i = 0; i < kids.size(); ++i) {
            QCOMPARE(kids[i].name, names[i]);
            QCOMPARE(kids[i].kind, std::uint32_t(i + 1));
            QCOMPARE(kids[i].parentId, root);
            QCOMPARE(t.GetSpecialFolderID(std::uint32_t(i + 1)), kids[i].id);
        }
        QCOMPARE(t.GetInboxFolderID(), kids[0].id);
        QCOMPARE(t.GetJunkFolderID(), kids[5].id);

        // A second open finds them again instead of adding another set.
        const std::string path = fx.dir.path().toStdString();
        // Both managers were built on this store, so they go before it is closed, in the same
        // order as in the fixture's destructor.
        fx.messages.reset();
        fx.folders.reset();
        fx.store.Close();
        QCOMPARE(fx.store.Open(path), CMailStore::EOpenResult::Opened);
        // A new tree object has to take its folders from the reopened store, so six children here
        // mean the set was found and not made twice.
        CMailFolderTree again(fx.store);
        QCOMPARE(again.GetChildFolders(again.GetRootFolderID()).size(), names.size());
        QCOMPARE(again.GetInboxFolderID(), kids[0].id);
    }

    void enumerationIsDepthFirstInDisplayOrder()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMailFolderTree& t = *fx.folders;
        // The layout is Inbox/Work/Deep for nesting, plus two ordinary folders below the root.
        // "apple" is created before "Banana" on purpose: creation order would then give a
        // different result from byte order.
        const FolderID work = Create(t, t.GetInboxFolderID(), "Work");
        Create(t, work, "Deep");
        Create(t, t.GetRootFolderID(), "apple");
        Create(t, t.GetRootFolderID(), "Banana");
        Drain();

        CRecorderWnd wnd;
        QVERIFY(t.EnumerateMailFolders(&wnd));
        Drain();
        // The log is reduced to one list of marks, with "v" for going down a level, "^" for coming
        // up and "." for the end, so a single comparison checks names, order and nesting. A
        // message of another kind shows up as "?".
        std::vector<std::string> seen;
        for (const auto& d : wnd.log) {
            switch (d.msg) {
            case WM_ME_FOLDER_ENUMERATED:
                seen.push_back(d.name);
                break;
            case WM_ME_FOLDER_ENUM_DOWN:
                seen.push_back("v");
                break;
            case WM_ME_FOLDER_ENUM_UP:
                seen.push_back("^");
                break;
            case WM_ME_FOLDER_ENUM_DONE:
                seen.push_back(".");
                break;
            default:
                seen.push_back("?");
            }
        }
        // Special folders by kind, then ordinary ones in byte order (so "Banana" before "apple").
        const std::vector<std::string> expected{"MailBox", "v",    "Inbox",  "v",      "Work",  "v",
                                                "Deep",    "^",    "^",      "Outbox", "Trash", "Drafts",
                                                "Sent",    "Junk", "Banana", "apple",  "^",     "."};
        // After "Deep" come two "^": the first leaves the level below Work, the second the level
        // below Inbox. Folders without children, such as Outbox, produce no "v" and "^" pair.
        // "Banana" precedes "apple" because 'B' is 0x42 and 'a' is 0x61.
        QCOMPARE(seen, expected);
        QVERIFY(!t.EnumerateMailFolders(nullptr));
    }

    void changesNotifyListenersAfterCommit()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMailFolderTree& t = *fx.folders;
        CRecorderWnd tree;
        QVERIFY(t.RegisterNotificationWnd(&tree));
        // A second registration of the same window is refused, so it cannot receive each notice
        // twice.
        QVERIFY(!t.RegisterNotificationWnd(&tree));

        const FolderID a = Create(t, t.GetRootFolderID(), "  Projects ");
        TFolderInfo info;
        QVERIFY(t.GetFolderInfo(a, info));
        QCOMPARE(info.name, std::string("Projects")); // trimmed
        const FolderID b = Create(t, a, "Sub");
        // Add stores the message as unread by default, which is what causes the unread notice
        // expected below.
        fx.Add(b, MakeMail("x@example.org", "me@example.org", "one", "body"));
        QVERIFY(t.RenameFolder(a, "Plans"));
        Drain();
        QCOMPARE(tree.Messages(),
                 (std::vector<std::uint32_t>{WM_ME_FOLDER_ADDED, WM_ME_FOLDER_ADDED,
                                             WM_ME_UNREAD_COUNT_CHANGED, WM_ME_FOLDER_RENAMED}));
        // The unread notice names the folder that holds the message, not its parent, and carries
        // the new count in wParam.
        QCOMPARE(tree.log[2].folder, b);
        QCOMPARE(tree.log[2].wParam, std::uintptr_t(1));
        QCOMPARE(tree.log[3].name, std::string("Plans"));

        // A move is the folder's deletion, then its subtree added parents first, then unread marks.
        tree.log.clear();
        QVERIFY(t.MoveFolder(a, t.GetInboxFolderID()));
        Drain();
        // A listener that builds its tree from these notices can attach "Sub" only when its parent
        // is already there, and can mark a folder unread only after adding it. That is why the
        // order matters and not just the set of messages.
        QCOMPARE(tree.Messages(),
                 (std::vector<std::uint32_t>{WM_ME_FOLDER_DELETED, WM_ME_FOLDER_ADDED, WM_ME_FOLDER_ADDED,
                                             WM_ME_UNREAD_COUNT_CHANGED}));
        QCOMPARE(tree.log[1].folder, a);
        QCOMPARE(tree.log[2].folder, b);
        // The move keeps the ids of the folder and its subtree, so a and b remain usable and only
        // the parent changes.
        QCOMPARE(t.GetParentFolderID(a), t.GetInboxFolderID());
        // The path starts below the root: its own name, "MailBox", is not part of it.
        QCOMPARE(t.FindFolderByPath("Inbox/Plans/Sub"), b);

        // Nothing arrives after unregistering, also what was queued before.
        QVERIFY(t.RenameFolder(a, "Later"));
        // The rename's notice is still in the queue at this point. Unregistering must withdraw it
        // too, because a window may be destroyed right afterwards and a later delivery would go
        // through a dangling pointer.
        QVERIFY(t.UnregisterNotificationWnd(&tree));
        tree.log.clear();
        Drain();
        QVERIFY(tree.log.empty());
    }

    void deleteMovesMessagesToTrashUnlessInsideIt()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMailFolderTree& t = *fx.folders;
        CMessageMgr& m = *fx.messages;
        const FolderID trash = t.GetTrashFolderID();
        const FolderID a = Create(t, t.GetRootFolderID(), "A");
        const FolderID child = Create(t, a, "Child");
        const MessageID m1 = fx.Add(a, MakeMail("x@example.org", "me@example.org", "in a", "1"));
        const MessageID m2 = fx.Add(child, MakeMail("x@example.org", "me@example.org", "in child", "2"));
        // Two recorders keep the channels apart: one hears folder changes of the whole tree, the
        // other message changes in the Trash.
        CRecorderWnd tree, trashList;
        t.RegisterNotificationWnd(&tree);
        QVERIFY(m.AddNotificationWnd(trash, &trashList));
        // Clears what the setup queued, so the counts below come from the deletion alone.
        Drain();

        QVERIFY(!t.DeletingFolderWillBePermanent(a));
        QVERIFY(t.DeleteFolder(a));
        Drain();
        TFolderInfo gone;
        // The child was never deleted by name; it has to disappear along with its parent.
        QVERIFY(!t.GetFolderInfo(child, gone));
        std::vector<MessageID> inTrash = m.GetMessageIDs(trash);
        QCOMPARE(inTrash, (std::vector<MessageID>{m1, m2})); // kept whole, with their ids
        // One notice per message, so a list showing the Trash learns of the message from the
        // subfolder as well as the one from the top folder.
        QCOMPARE(trashList.Messages(),
                 (std::vector<std::uint32_t>{WM_ME_MESSAGE_ADDED, WM_ME_MESSAGE_ADDED}));
        // One deletion notice for the top folder; the tree drops the subtree with it.
        std::size_t deletions = 0;
        for (const auto& d : tree.log)
            if (d.msg == WM_ME_FOLDER_DELETED) {
                ++deletions;
                QCOMPARE(d.folder, a);
            }
        QCOMPARE(deletions, std::size_t(1));

        // Inside the Trash a deletion destroys.
        const FolderID old = Create(t, trash, "Old");
        fx.Add(old, MakeMail("x@example.org", "me@example.org", "gone", "3"));
        QVERIFY(t.DeletingFolderWillBePermanent(old));
        QVERIFY(t.DeleteFolder(old));
        // The two are still m1 and m2. A third would mean the message in "Old" had been moved up
        // into the Trash instead of destroyed.
        QCOMPARE(m.GetMessageIDs(trash).size(), std::size_t(2));
        QVERIFY(!m.TrashIsEmpty());
    }

    // A row names an operation, a folder, a target and the expected answer. The folder words are
    // keys that rules() turns into ids of a fresh store; the target stays empty unless the
    // operation is "moveto".
    void rules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        // Folders: root, inbox, outbox, trash, junk, work (ordinary under Inbox), deep (under work),
        // other (ordinary under root), unknown.
        QTest::newRow("rename ordinary") << "rename"
                                         << "work"
                                         << "" << true;
        QTest::newRow("rename inbox") << "rename"
                                      << "inbox"
                                      << "" << false;
        QTest::newRow("rename root") << "rename"
                                     << "root"
                                     << "" << false;
        QTest::newRow("rename unknown") << "rename"
                                        << "unknown"
                                        << "" << false;
        QTest::newRow("delete ordinary") << "delete"
                                         << "other"
                                         << "" << true;
        QTest::newRow("delete trash") << "delete"
                                      << "trash"
                                      << "" << false;
        QTest::newRow("delete junk") << "delete"
                                     << "junk"
                                     << "" << false;
        QTest::newRow("child of root") << "child"
                                       << "root"
                                       << "" << true;
        QTest::newRow("child of inbox") << "child"
                                        << "inbox"
                                        << "" << true;
        // The Outbox takes no subfolders, so the row "move to outbox" further down must be refused
        // as well: a move may not bring about what creation forbids.
        QTest::newRow("child of outbox") << "child"
                                         << "outbox"
                                         << "" << false;
        QTest::newRow("child of unknown") << "child"
                                          << "unknown"
                                          << "" << false;
        // This asks whether the folder can be moved at all, before a target is known; "moveto"
        // asks about one particular target.
        QTest::newRow("move ordinary") << "move"
                                       << "work"
                                       << "" << true;
        QTest::newRow("move special") << "move"
                                      << "inbox"
                                      << "" << false;
        QTest::newRow("move to other") << "moveto"
                                       << "work"
                                       << "other" << true;
        QTest::newRow("move to root") << "moveto"
                                      << "work"
                                      << "root" << true;
        // "work" already lies directly under the Inbox, so this move would change nothing and is
        // refused.
        QTest::newRow("move to own parent") << "moveto"
                                            << "work"
                                            << "inbox" << false;
        QTest::newRow("move into itself") << "moveto"
                                          << "work"
                                          << "work" << false;
        // "deep" lies below "work". Allowing this would make the folder its own ancestor and cut
        // the whole branch off from the root.
        QTest::newRow("move below itself") << "moveto"
                                           << "work"
                                           << "deep" << false;
        QTest::newRow("move to outbox") << "moveto"
                                        << "work"
                                        << "outbox" << false;
        QTest::newRow("move to unknown") << "moveto"
                                         << "work"
                                         << "unknown" << false;
        // Two rules forbid this one: the Inbox is a special folder, and "work" lies inside it.
        QTest::newRow("inbox to own subfolder") << "moveto"
                                                << "inbox"
                                                << "work" << false;
        // The target already has a child of that name, because rules() creates a second "other"
        // under the Inbox. Sibling names must be unique, while the same name may occur under
        // different parents.
        QTest::newRow("name taken at target") << "moveto"
                                              << "other"
                                              << "inbox" << false;
        // The key "intrash" stands for an ordinary folder created directly under the Trash.
        QTest::newRow("permanent in trash") << "permanent"
                                            << "intrash"
                                            << "" << true;
        QTest::newRow("not permanent outside") << "permanent"
                                               << "work"
                                               << "" << false;
    }

    void rules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, folder);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMailFolderTree& t = *fx.folders;
        const FolderID work = Create(t, t.GetInboxFolderID(), "work");
        // The entries are evaluated from left to right and some create their folder on the way, so
        // "work" has to exist before this map is built. 0xABCDEF serves as an id that belongs to
        // none of the folders.
        std::map<QString, FolderID> ids{{"root", t.GetRootFolderID()},
                                        {"inbox", t.GetInboxFolderID()},
                                        {"outbox", t.GetOutboxFolderID()},
                                        {"trash", t.GetTrashFolderID()},
                                        {"junk", t.GetJunkFolderID()},
                                        {"work", work},
                                        {"deep", Create(t, work, "deep")},
                                        {"other", Create(t, t.GetRootFolderID(), "other")},
                                        {"intrash", Create(t, t.GetTrashFolderID(), "x")},
                                        {"unknown", 0xABCDEF}};
        Create(t, t.GetInboxFolderID(), "other"); // so "other" cannot move into the Inbox
        const FolderID f = ids.at(folder);
        bool got = false;
        if (rule == "rename")
            got = t.CanRenameFolder(f);
        else if (rule == "delete")
            got = t.CanDeleteFolder(f);
        else if (rule == "child")
            got = t.CanCreateNewChildFolder(f);
        else if (rule == "move")
            got = t.CanMoveFolder(f);
        else if (rule == "moveto")
            got = t.CanMoveFolderTo(f, ids.at(target));
        else if (rule == "permanent")
            got = t.DeletingFolderWillBePermanent(f);
        // The question is checked before the operation runs, because a successful operation
        // changes the tree and with it the answer.
        QCOMPARE(got, allowed);
        // The operations hold to the rules they are asked with.
        if (rule == "moveto")
            QCOMPARE(t.MoveFolder(f, ids.at(target)), allowed);
        // "renamed" is used by no sibling and is a valid name, so a refusal can come only from the
        // folder itself.
        if (rule == "rename")
            QCOMPARE(t.RenameFolder(f, "renamed"), allowed);
        if (rule == "delete")
            QCOMPARE(t.DeleteFolder(f), allowed);
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Work" << true;
        // Validity covers just the characters and the length. Creating a folder from the same text
        // still fails, because nothing is left after trimming.
        QTest::newRow("blanks only (the dialog cancels)") << "   " << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("non-ASCII") << QString::fromUtf8("Résumés ✓") << true;
        QTest::newRow("backslash") << "a\\b" << false;
        // Leading blanks must not hide a forbidden character that follows them.
        QTest::newRow("backslash after blanks") << "  \\x" << false;
        // FindFolderByPath uses the slash between folder names, so a name containing one could not
        // be told apart from two levels.
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("newline") << "a\nb" << false;
        QTest::newRow("delete char") << QString("a") + QChar(0x7F) << false;
        // The limit is inclusive: 255 passes and 256 does not. The letter 'x' takes one byte in
        // UTF-8, so characters and bytes count the same in these two rows.
        QTest::newRow("too long") << QString(256, 'x') << false;
        QTest::newRow("longest") << QString(255, 'x') << true;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(CMailFolderTree::IsValidFolderName(name.toStdString()), valid);
    }

    void invalidUtf8IsRefused()
    {
        // 0xC3 announces a two-byte character, but the string ends before the second byte. Such
        // input is passed directly as bytes, since a QString from the table above would not
        // preserve it.
        QVERIFY(!CMailFolderTree::IsValidFolderName("\xC3"));
        // A careless decoder would compute (0x00 << 6) | 0x2F = 0x2F, the slash, and so let a
        // forbidden character through in disguise.
        QVERIFY(!CMailFolderTree::IsValidFolderName("\xC0\xAF"));     // overlong "/"
        // The three bytes decode to 0xD800, a value reserved for UTF-16 pairs and not allowed in
        // UTF-8.
        QVERIFY(!CMailFolderTree::IsValidFolderName("\xED\xA0\x80")); // surrogate
    }

    void refusedChangesChangeAndNotifyNothing()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMailFolderTree& t = *fx.folders;
        const FolderID root = t.GetRootFolderID();
        const FolderID a = Create(t, root, "A");
        Create(t, root, "B");
        CRecorderWnd tree;
        t.RegisterNotificationWnd(&tree);
        Drain();

        QVERIFY(!t.CreateNewFolder(root, "   "));
        QVERIFY(!t.CreateNewFolder(root, "a\\b"));
        QVERIFY(!t.CreateNewFolder(root, "A"));
        // Trimming comes before the comparison, so " A " becomes "A" and clashes with the existing
        // folder.
        QVERIFY(!t.CreateNewFolder(root, " A "));
        QVERIFY(!t.CreateNewFolder(t.GetOutboxFolderID(), "x"));
        QVERIFY(!t.CreateNewFolder(0xABCDEF, "x"));
        QVERIFY(!t.RenameFolder(a, "A")); // its own unchanged name counts
        QVERIFY(!t.RenameFolder(a, "B"));
        QVERIFY(!t.RenameFolder(a, ""));
        QVERIFY(!t.MoveFolder(0xABCDEF, root));
        QVERIFY(!t.DeleteFolder(0xABCDEF));
        QVERIFY(t.ChildExistsWithSameName(root, "A"));
        // Names are compared with regard to case: "A" exists, "a" does not.
        QVERIFY(!t.ChildExistsWithSameName(root, "a"));
        QCOMPARE(t.GetParentFolderID(0xABCDEF), INVALID_FOLDER_ID);
        QCOMPARE(t.GetUnreadMessageCount(0xABCDEF), 0u);
        // Starting from 9 makes the later check for 0 meaningful: the call has to write total even
        // though it fails.
        std::uint32_t total = 9, unread = 9;
        QVERIFY(!t.GetMessageCounts(0xABCDEF, total, unread));
        QCOMPARE(total, 0u);
        const TFolderInfo* info = nullptr;
        QVERIFY(!t.GetFolderInfo(0xABCDEF, info));
        QCOMPARE(info, nullptr);
        // A notice from a refused call would still sit in the queue, so the log proves something
        // only after this.
        Drain();
        QVERIFY(tree.log.empty());
        // Six special folders plus "A" and "B" make eight; none of the refused calls added or
        // removed one.
        QCOMPARE(t.GetChildFolders(root).size(), std::size_t(8));
    }

    void folderRecordStaysValidAfterRename()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMailFolderTree& t = *fx.folders;
        const TFolderInfo* before = nullptr;
        QVERIFY(t.CreateNewFolder(t.GetRootFolderID(), "Old", &before));
        // The rename must put a new record in place and leave the old one alive, since before
        // still points to it and is read again below.
        QVERIFY(t.RenameFolder(before->id, "New"));
        // The old snapshot is still readable (callers may hold it); a new look-up sees the name.
        QCOMPARE(before->name, std::string("Old"));
        const TFolderInfo* after = nullptr;
        // A rename keeps the id, so the one in the old record still finds the folder.
        QVERIFY(t.GetFolderInfo(before->id, after));
        QCOMPARE(after->name, std::string("New"));
    }
};

QTEST_GUILESS_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
