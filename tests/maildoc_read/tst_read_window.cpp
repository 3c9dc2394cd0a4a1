// The read window on a real store: opening through the frame manager, the header, body and
// attachment strip, the commands with their enabling, and closing.

#include "ReadTestUtil.h"
#include "Screenshots.h"
#include "maildoc/display/CHTMLBodyDisplay.h"
#include "maildoc/display/CRichEditBodyDisplay.h"
#include "maildoc/display/CViewMessageSourceDlg.h"
#include "maildoc/frames/CAddressRichEditCtrl.h"
#include "maildoc/frames/CAttachCtrl.h"
#include "maildoc/frames/CAttachListCtrl.h"
#include "maildoc/frames/CMailHeader.h"
#include "maildoc/frames/CMailHeaderEditCtrl.h"
#include "maildoc/frames/CMailHeaderEntryWnd.h"
#include "maildoc/frames/CMailHeaderTitleWnd.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/read/CMailReadDoc.h"
#include "maildoc/read/CMailReadFrame.h"
#include "maildoc/read/CMailReadView.h"
#include "maileng/CPersonList.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CCmdUI.h"
#include "suite/CVToolBar.h"
#include "suite/DialogScript.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

using namespace ReadTest;

// The tests share one host window and one store, set up once. Each test adds its own messages,
// opens them through the frame manager and then drives the returned frame by command IDs, key
// presses or direct calls. Questions and dialogs are answered from scripts, so an answer must be
// pushed before the command that asks. After each test cleanup() closes the windows and empties
// the scripts, which keeps one test's state out of the next.
class TestReadWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Set when the component has started and read again after the profile change, since the
    // helpers below add to and open from this folder.
    FolderID m_inbox = INVALID_FOLDER_ID;

    // Goes through the manager and then looks the frame up by folder and message, so it also
    // checks that the window was registered under those IDs. Returns null if the store has no such
    // record, if the manager refuses, or if the frame found is of another class. Callers must
    // check the result before using it.
    CMailReadFrame* open(FolderID folder, MessageID message)
    {
        auto info = record(folder, message);
        if (!info || !GetMessageFrameMgr().OpenReadWindow(info.get()))
            return nullptr;
        return qobject_cast<CMailReadFrame*>(GetMessageFrameMgr().FindFrame(folder, message));
    }
    // Stores a message from a fixed sender in the Inbox and returns its ID. Each entry in the
    // attachment list gives the size in bytes of one attachment, so {500, 2047} makes two.
    MessageID addInbox(const QByteArray& subject, const QByteArray& cc = {},
                       const QList<int>& attachments = {})
    {
        return addMessage(m_inbox,
                          messageSource(subject, "Alice Example <alice@example.org>", cc, attachments));
    }
    // A row is backed either by an address control or by a plain edit control, so both are tried.
    // The marker text keeps a row without a control apart from a row whose text is empty.
    static QString rowText(CMailReadFrame* f, int row)
    {
        if (CAddressRichEditCtrl* a = f->GetHeader()->AddressCtrl(row))
            return a->toPlainText();
        if (CMailHeaderEditCtrl* e = f->GetHeader()->EditCtrl(row))
            return e->text();
        return QStringLiteral("<none>");
    }

private slots:
    // Runs once before the tests. The component is started before the folder tree is asked for the
    // Inbox.
    void initTestCase()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(startComponent(QStringLiteral("reader")));
        m_inbox = GetMailFolderTree()->GetInboxFolderID();
        m_host->MainWnd()->resize(1000, 760);
        m_host->MainWnd()->show();
        // The focus and layout tests need a window that is really on screen, so the first test
        // waits for it.
        QVERIFY(QTest::qWaitForWindowExposed(m_host->MainWnd()));
    }
    // Runs after each test, also after a failed one. The manager forgets its frames at once, but
    // Qt deletes the subwindows later from the event loop, hence the retrying check. The scripts
    // are cleared after the closing, so neither an unused answer nor a question recorded while
    // closing reaches the next test.
    void cleanup()
    {
        GetMessageFrameMgr().CloseAllFrames();
        QTRY_VERIFY(m_host->MainWnd()->GetMdiArea()->subWindowList().isEmpty());
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
        DialogScript::Clear();
        FileDialogScript::Clear();
    }
    // The host and its windows are destroyed before the component shuts down.
    void cleanupTestCase()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
    }

    void openingTwiceBringsTheSameWindowForward()
    {
        const MessageID a = addInbox("First"), b = addInbox("Second");
        CMailReadFrame* first = open(m_inbox, a);
        QVERIFY(first);
        // The title is built from the subject and a fixed ending.
        QCOMPARE(first->GetActiveDocument()->GetTitle(), QStringLiteral("First - Mail Message"));
        CMailReadFrame* second = open(m_inbox, b);
        QVERIFY(second && second != first);
        // Opening the first message again must give back the same frame object. The counts below
        // confirm that no third window was made, and the active subwindow confirms that the older
        // one came to the front.
        QCOMPARE(open(m_inbox, a), first);
        QCOMPARE(GetMessageFrameMgr().Frames().size(), 2);
        QCOMPARE(m_host->MainWnd()->GetMdiArea()->subWindowList().size(), 2);
        QCOMPARE(m_host->MainWnd()->GetMdiArea()->activeSubWindow(), first->GetMdiSubWindow());

        // Closing lets go of the message at once, before Qt deletes the window.
        QVERIFY(GetMessageFrameMgr().CloseMessageFrame(m_inbox, a));
        QVERIFY(!GetMessageFrameMgr().IsMessageOpen(m_inbox, a));
        QVERIFY(GetMessageFrameMgr().IsMessageOpen(m_inbox, b));
        // The store accepts the deletion although the subwindow may still be waiting for Qt to
        // delete it.
        QVERIFY(GetMessageMgr()->DeleteMessage(m_inbox, a));
        QTRY_COMPARE(m_host->MainWnd()->GetMdiArea()->subWindowList().size(), 1);
    }

    // Success means that the message has no window afterwards, whether or not it had one before. A
    // message without a window and a pair of invalid IDs both count as closed, and the window of
    // the other message stays open.
    void closingAMessageWithoutWindowSucceedsAndClosesNothing()
    {
        const MessageID shown = addInbox("Shown"), other = addInbox("Not shown");
        QVERIFY(open(m_inbox, shown));
        QVERIFY(GetMessageFrameMgr().CloseMessageFrame(m_inbox, other));
        QVERIFY(GetMessageFrameMgr().CloseMessageFrame(INVALID_FOLDER_ID, INVALID_MESSAGE_ID));
        QVERIFY(GetMessageFrameMgr().IsMessageOpen(m_inbox, shown));
        QVERIFY(GetMessageFrameMgr().HasOpenFrames());
        QVERIFY(GetMessageFrameMgr().CloseAllFrames());
        QVERIFY(!GetMessageFrameMgr().HasOpenFrames());
    }

    void aMessageTheStoreNoLongerHasOpensNoWindow()
    {
        const MessageID id = addInbox("Going");
        // The record is fetched before the message is deleted, so the manager is handed one that
        // looks valid but whose message is gone. The deletion is the permanent kind, so no copy in
        // the Trash could be found instead.
        auto info = record(m_inbox, id);
        QVERIFY(GetMessageMgr()->PermanentlyDeleteMessage(m_inbox, id));
        QVERIFY(!GetMessageFrameMgr().OpenReadWindow(info.get()));
        QVERIFY(!GetMessageFrameMgr().HasOpenFrames());
        QVERIFY(m_host->MainWnd()->GetMdiArea()->subWindowList().isEmpty());
    }

    void lowOnResourcesAsksBeforeOpening()
    {
        const MessageID id = addInbox("Short of memory");
        auto info = record(m_inbox, id);
        // Forces the low state, so the test does not depend on the machine it runs on.
        CBaseMultiDocTemplate::SetLowOnSystemResourcesForTesting(1);
        MessageBoxScript::Push(IDNO);
        QVERIFY(!GetMessageFrameMgr().OpenReadWindow(info.get()));
        // One refusal costs exactly one question, and no frame is left behind by it.
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
        QVERIFY(!GetMessageFrameMgr().HasOpenFrames());
        MessageBoxScript::Push(IDYES);
        QVERIFY(GetMessageFrameMgr().OpenReadWindow(info.get()));
        // Ends the forced state. It is set through a static function, so it would otherwise carry
        // over into later tests.
        CBaseMultiDocTemplate::SetLowOnSystemResourcesForTesting(-1);
        QVERIFY(GetMessageFrameMgr().IsMessageOpen(m_inbox, id));
    }

    void opensMaximizedWhenTheHostsChildrenAre()
    {
        CMailReadFrame* first = open(m_inbox, addInbox("Big one"));
        QVERIFY(first);
        // The state belongs to the MDI subwindow around the frame, not to the frame itself.
        first->GetMdiSubWindow()->showMaximized();
        QVERIFY(m_host->MainWnd()->IsChildrenMaximized());
        CMailReadFrame* second = open(m_inbox, addInbox("Big two"));
        QVERIFY(second);
        QVERIFY(second->IsZoomed());
        // Both windows are restored and closed first, so the third opens with no maximized child
        // to follow.
        first->GetMdiSubWindow()->showNormal();
        second->GetMdiSubWindow()->showNormal();
        QVERIFY(GetMessageFrameMgr().CloseAllFrames());
        CMailReadFrame* third = open(m_inbox, addInbox("Normal"));
        QVERIFY(third && !third->IsZoomed());
    }

    // Each row lists the expected header rows from top to bottom. From, To, Date and Subject are
    // there in each case; Cc and Bcc come between To and Date when the message has them.
    void headerShowsTheRowsTheMessageHas_data()
    {
        QTest::addColumn<QByteArray>("cc");
        QTest::addColumn<QByteArray>("bcc");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("no cc, no bcc")
            << QByteArray() << QByteArray() << QList<int>{HR_FROM, HR_TO, HR_DATE, HR_SUBJECT};
        QTest::newRow("cc") << QByteArray("Dave <dave@example.org>") << QByteArray()
                            << QList<int>{HR_FROM, HR_TO, HR_CC, HR_DATE, HR_SUBJECT};
        QTest::newRow("cc and bcc") << QByteArray("dave@example.org") << QByteArray("eve@example.org")
                                    << QList<int>{HR_FROM, HR_TO, HR_CC, HR_BCC, HR_DATE, HR_SUBJECT};
    }
    void headerShowsTheRowsTheMessageHas()
    {
        QFETCH(QByteArray, cc);
        QFETCH(QByteArray, bcc);
        QFETCH(QList<int>, rows);
        // The source is built here because addInbox() takes no Bcc.
        const MessageID id =
            addMessage(m_inbox, messageSource("Rows", "Alice Example <alice@example.org>", cc, {}, bcc));
        CMailReadFrame* f = open(m_inbox, id);
        QVERIFY(f);
        CMailHeader* h = f->GetHeader();
        QList<int> present;
        // A missing row must have no control at all, not merely a hidden one. The loop runs in row
        // number order, so the comparison below checks the set of rows and their order together.
        for (int row = 0; row < HR_COUNT; ++row)
            if (h->HasRow(row)) {
                present << row;
                QVERIFY(h->EntryWnd()->Control(row));
            } else {
                QVERIFY(!h->EntryWnd()->Control(row));
            }
        QCOMPARE(present, rows);
        // Rows stack from y 10 in their fixed order; the height holds them all.
        int y = 10;
        // Missing rows leave no gap. With Cc but no Bcc, Date is the fourth row and sits at 10
        // plus three row heights.
        for (int row : rows) {
            QCOMPARE(h->RowPositions()[row], y);
            y += h->GetRowHeight();
        }
        // The widget gets its height from the layout, which may run later, so the comparison is
        // retried.
        QTRY_COMPARE(h->height(), h->GetHeight());
        // The last row counts with its label height less 4, the others with a full row height, and
        // 20 is added for the space around them. Four rows give three row heights plus the label
        // height plus 16.
        QCOMPARE(h->GetHeight(),
                 (int(rows.size()) - 1) * h->GetRowHeight() + h->TitleWnd()->GetLabelHeight() - 4 + 20);
        // An address with a display name shows the name alone; one without a name shows the
        // address itself, as the second recipient does.
        QCOMPARE(rowText(f, HR_FROM), QStringLiteral("Alice Example"));
        QCOMPARE(rowText(f, HR_TO), QStringLiteral("Bob Builder; carol@example.org"));
        QCOMPARE(rowText(f, HR_SUBJECT), QStringLiteral("Rows"));
        QVERIFY(!rowText(f, HR_DATE).isEmpty());
        QVERIFY(h->AddressCtrl(HR_TO)->isReadOnly());
        QVERIFY(h->EditCtrl(HR_SUBJECT)->isReadOnly());
        // Entries are bound to their addresses but not shown bold in a read window.
        QCOMPARE(h->AddressCtrl(HR_TO)->Ranges().size(), std::size_t(1));
        // Of the two recipients the one with a display name has a range, because its visible text
        // does not contain the address. The bare address needs none.
        QCOMPARE(h->AddressCtrl(HR_TO)->Ranges()[0].address->address, std::string("bob@example.org"));
        // Reading the control back gives both recipients in order, the first with the address
        // hidden behind its name and the second with an empty name.
        QCOMPARE(h->AddressCtrl(HR_TO)->GetTypedList(),
                 (std::vector<TAddress>{{"Bob Builder", "bob@example.org"}, {"", "carol@example.org"}}));
    }

    // The reply column holds for Reply and Reply All alike. The last row separates the two rules:
    // a sent message can be replied to, but its folder does not permit junking.
    void commandEnablingFollowsStateAndFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("reply");
        QTest::addColumn<bool>("junk");
        QTest::newRow("ordinary in the Inbox") << "inbox" << true << true;
        QTest::newRow("draft") << "draft" << false << false;
        QTest::newRow("waiting in the Outbox") << "outbox" << false << false;
        QTest::newRow("ordinary where junking is not allowed") << "sent" << true << false;
    }
    void commandEnablingFollowsStateAndFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, reply);
        QFETCH(bool, junk);
        FolderID folder = m_inbox;
        MessageID id = INVALID_MESSAGE_ID;
        // Ordinary messages are stored from their source text. The other two kinds go through the
        // draft call, which fills in the ID and leaves the record in the state its folder calls
        // for.
        if (kind == "inbox" || kind == "sent") {
            folder = kind == "inbox" ? m_inbox : GetMailFolderTree()->GetSentFolderID();
            id = addMessage(folder, messageSource("Enabling", "Alice <alice@example.org>", {}));
        } else {
            folder = kind == "draft" ? GetMailFolderTree()->GetDraftsFolderID()
                                     : GetMailFolderTree()->GetOutboxFolderID();
            CMessageInfo r;
            r.SetSender({"Me", "me@example.org"});
            r.SetTo({{"You", "you@example.org"}});
            r.SetSubject("Enabling");
            QVERIFY(GetMessageMgr()->CreateDraftInFolder(r, "Body", {}, folder, id));
        }
        // Confirms the starting point before the window is tested: 0 for an ordinary message, 1
        // for a draft and 2 for one in the Outbox. The literals are unsigned because QCOMPARE
        // wants both sides to have the same type.
        QCOMPARE(record(folder, id)->GetState(), kind == "draft" ? 1u : kind == "outbox" ? 2u : 0u);
        CMailReadFrame* f = open(folder, id);
        QVERIFY(f);
        QCOMPARE(f->IsCommandEnabled(CMailReadFrame::ID_MESSAGE_REPLY), reply);
        QCOMPARE(f->IsCommandEnabled(CMailReadFrame::ID_MESSAGE_REPLY_ALL), reply);
        QCOMPARE(f->IsCommandEnabled(CMailReadFrame::ID_MESSAGE_JUNK), junk);
        // These commands depend neither on state nor on folder, so they are checked for each of
        // the four kinds. The failure message carries the ID, since the loop would not show which
        // one failed.
        for (std::uint32_t always :
             {CMailReadFrame::ID_MESSAGE_FORWARD, CMailReadFrame::ID_FILE_SAVE_AS,
              CMailReadFrame::ID_MESSAGE_DELETE, CMailReadFrame::ID_FILE_PRINT,
              CMailReadFrame::ID_MESSAGE_ADD_SENDER, CMailReadFrame::ID_MESSAGE_EDIT_FILTERS,
              CMailReadFrame::ID_MESSAGE_VIEW_SOURCE})
            QVERIFY2(f->IsCommandEnabled(always), QByteArray::number(always));
        // The toolbar and the Message menu show the same states.
        f->UpdateCommandUI();
        // Buttons keep the state of their last update, so they are read after the explicit refresh
        // above.
        QCOMPARE(f->GetFrameToolBar()->FindButton(CMailReadFrame::ID_MESSAGE_REPLY_ALL)->isEnabled(), reply);
        QCOMPARE(f->GetFrameToolBar()->FindButton(CMailReadFrame::ID_MESSAGE_JUNK)->isEnabled(), junk);
        // The menu brings its entries up to date when it is about to open. Emitting the signal by
        // hand does that without popping up a menu that would wait for input.
        emit f->GetMessageMenu()->aboutToShow();
        for (QAction* a : f->GetMessageMenu()->actions())
            if (a->data().toUInt() == CMailReadFrame::ID_MESSAGE_REPLY)
                QCOMPARE(a->isEnabled(), reply);
    }

    void toolbarHasNineButtonsInOrder()
    {
        CMailReadFrame* f = open(m_inbox, addInbox("Toolbar"));
        QVERIFY(f);
        QStringList seen;
        for (QAction* a : f->GetFrameToolBar()->actions())
            if (!a->isSeparator()) {
                // ID and label are joined, so one list comparison checks order, command and text
                // of each button.
                seen << QStringLiteral("%1 %2").arg(a->data().toUInt()).arg(a->text());
                QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
            }
        QCOMPARE(seen,
                 (QStringList{"6555 Reply", "6556 Reply All", "6557 Forward", "57604 Save", "6558 Delete",
                              "6559 Junk", "57607 Print", "6562 Add Sender", "6563 Filter"}));
        QStringList menu;
        for (QAction* a : f->GetMessageMenu()->actions())
            menu << (a->isSeparator() ? QStringLiteral("-") : QString::number(a->data().toUInt()));
        // The menu offers neither Save nor Print, which the toolbar has, and its separators are
        // part of the expected order.
        QCOMPARE(menu, (QStringList{"6555", "6556", "6557", "6558", "6559", "-", "6562", "-", "6563", "-",
                                    "6606"}));
        // Small images, no labels, then back: the choice is kept for the next read window.
        QVERIFY(f->OnCommand(CToolBarOptions::ID_TOOLBAR_SMALL));
        QVERIFY(f->OnCommand(CToolBarOptions::ID_TOOLBAR_LABELS));
        // Small images change the height of the icon area from 26 to 16 and leave its width at 34.
        QCOMPARE(f->GetFrameToolBar()->iconSize(), QSize(34, 16));
        QCOMPARE(f->GetFrameToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // A window opened afterwards must start with the choice made in the first one.
        CMailReadFrame* g = open(m_inbox, addInbox("Toolbar two"));
        QVERIFY(g && g->ToolBarOptions().SmallImages() && !g->ToolBarOptions().LabelsShown());
        // The popup menu is handed to the caller, so the test takes ownership and deletes it.
        std::unique_ptr<QMenu> options(g->createPopupMenu());
        QStringList ids;
        for (QAction* a : options->actions())
            ids << (a->isSeparator()
                        ? QStringLiteral("-")
                        : QStringLiteral("%1%2").arg(a->data().toUInt()).arg(a->isChecked() ? "*" : ""));
        // A star marks a checked entry; the state shown is the one with small images and without
        // labels.
        QCOMPARE(ids, (QStringList{"6584", "-", "6585*", "6586", "-", "6587*"}));
        // Puts the kept choice back to large images with labels, or later windows would start with
        // the changed one. The label command is a toggle, so sending it a second time brings the
        // labels back.
        QVERIFY(g->OnCommand(CToolBarOptions::ID_TOOLBAR_LARGE));
        QVERIFY(g->OnCommand(CToolBarOptions::ID_TOOLBAR_LABELS));
        QCOMPARE(g->GetFrameToolBar()->iconSize(), QSize(34, 26));
    }

    void deletingInTheTrashAsksFirst()
    {
        const FolderID trash = GetMailFolderTree()->GetTrashFolderID();
        const MessageID id = addMessage(trash, messageSource("Binned", "Alice <alice@example.org>", {}));
        CMailReadFrame* f = open(trash, id);
        QVERIFY(f);
        // A guarded pointer turns null when Qt deletes the subwindow, which a raw pointer could
        // not show.
        QPointer<QMdiSubWindow> sub = f->GetMdiSubWindow();
        MessageBoxScript::Push(IDNO);
        // The command returns true even when the answer is No: it reports that the command was
        // handled, not that anything was deleted.
        QVERIFY(f->OnCommand(CMailReadFrame::ID_MESSAGE_DELETE));
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
        QVERIFY(
            MessageBoxScript::AskedQuestions()[0].text.startsWith("Deleting messages in the Trash folder"));
        QCOMPARE(MessageBoxScript::AskedQuestions()[0].type, MB_YESNO | MB_ICONQUESTION);
        // Delivers what the command may have posted, before the test checks that window and
        // message are both still there.
        QCoreApplication::sendPostedEvents();
        QVERIFY(sub);
        QVERIFY(record(trash, id));
        MessageBoxScript::Push(IDYES);
        QVERIFY(f->OnCommand(CMailReadFrame::ID_MESSAGE_DELETE));
        // From the Trash the message leaves the store at once, while its subwindow follows later
        // from the event loop.
        QVERIFY(!record(trash, id));
        QTRY_VERIFY(!sub);
        QVERIFY(!GetMessageFrameMgr().IsMessageOpen(trash, id));
    }

    // No answer is pushed, and the empty list of questions shows that none was asked. The message
    // is found in the Trash under its old ID, so the move does not renumber it.
    void deletingElsewhereMovesToTheTrashWithoutAsking()
    {
        const MessageID id = addInbox("To the bin");
        CMailReadFrame* f = open(m_inbox, id);
        QVERIFY(f);
        QPointer<QMdiSubWindow> sub = f->GetMdiSubWindow();
        QVERIFY(f->OnCommand(CMailReadFrame::ID_MESSAGE_DELETE));
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        QTRY_VERIFY(!sub);
        QVERIFY(record(GetMailFolderTree()->GetTrashFolderID(), id));
    }

    void junkAsksAndClosesOnYes()
    {
        const MessageID id = addMessage(m_inbox, messageSource("Spam", "Spammer <spam@bad.example>", {}));
        CMailReadFrame* f = open(m_inbox, id);
        QVERIFY(f);
        QPointer<QMdiSubWindow> sub = f->GetMdiSubWindow();
        // With No the message stays in the Inbox and the window stays open for the second try.
        MessageBoxScript::Push(IDNO);
        f->OnCommand(CMailReadFrame::ID_MESSAGE_JUNK);
        QVERIFY(record(m_inbox, id));
        MessageBoxScript::Push(IDYES);
        f->OnCommand(CMailReadFrame::ID_MESSAGE_JUNK);
        QTRY_VERIFY(!sub);
        // With Yes three things happen together: the window closes, the message moves to Junk
        // under the same ID, and its sender enters the blocked list.
        QVERIFY(record(GetMailFolderTree()->GetJunkFolderID(), id));
        QVERIFY(GetBlockedSenderList()->ContainsAddress("spam@bad.example"));
    }

    // An empty name column marks the row where the address book is expected to take nothing; the
    // test branches on it.
    void addingTheSender_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("display name") << QByteArray("Frank Sender <frank@example.org>") << "Frank Sender"
                                      << "frank@example.org";
        // Without a display name the part before the at sign serves as the name, here "gina".
        QTest::newRow("no display name") << QByteArray("gina@example.org") << "gina"
                                         << "gina@example.org";
        // The address book takes only addresses that can be written to; the window asks it and
        // shows nothing either way.
        QTest::newRow("no display name, no at sign") << QByteArray("postmaster") << ""
                                                     << "postmaster";
    }
    void addingTheSender()
    {
        QFETCH(QByteArray, from);
        QFETCH(QString, name);
        QFETCH(QString, address);
        CMailReadFrame* f = open(m_inbox, addMessage(m_inbox, messageSource("Hello", from, {})));
        QVERIFY(f);
        // The address book is shared by the rows, so a refusal is judged against the count before
        // the command.
        const std::size_t before = GetAddressBook()->GetPersonCount();
        QVERIFY(f->OnCommand(CMailReadFrame::ID_MESSAGE_ADD_SENDER));
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        PersonID id = INVALID_PERSON_ID;
        // First makes sure that the sender was read as a bare address without a name. Then the
        // unchanged count shows that the book turned the address down, not that the message lacked
        // a sender.
        if (name.isEmpty()) {
            const TAddressView sender = record(f->GetFolderID(), f->GetMessageID())->GetSenderView();
            QCOMPARE(QString::fromUtf8(sender.address.data(), qsizetype(sender.address.size())), address);
            QVERIFY(sender.name.empty());
            QCOMPARE(GetAddressBook()->GetPersonCount(), before);
            return;
        }
        // Lookup goes by address and fills in the ID, with which the person is then read to
        // compare the name.
        QVERIFY(GetAddressBook()->FindPersonByAddress(address.toStdString(), id));
        CPerson p;
        QVERIFY(GetAddressBook()->GetPerson(id, p));
        QCOMPARE(QString::fromStdString(p.GetDisplayName()), name);
        // Adding again does not add twice.
        const std::size_t count = GetAddressBook()->GetPersonCount();
        f->OnCommand(CMailReadFrame::ID_MESSAGE_ADD_SENDER);
        QCOMPARE(GetAddressBook()->GetPersonCount(), count);
    }

    void replyAndForwardMarkReadAndMakeDrafts()
    {
        const MessageID id = addInbox("Please answer");
        // The message has to start unread, and opening the window comes after this check. The flag
        // is tested again once the reply has been made.
        QVERIFY(record(m_inbox, id)->GetUnread());
        CMailReadFrame* f = open(m_inbox, id);
        QVERIFY(f);
        const FolderID drafts = GetMailFolderTree()->GetDraftsFolderID();
        // Counted first, because the folder may hold drafts from elsewhere; the test looks at the
        // difference.
        const std::size_t before = GetMessageMgr()->GetMessageIDs(drafts).size();
        f->OnCommand(CMailReadFrame::ID_MESSAGE_REPLY_ALL);
        QVERIFY(!record(m_inbox, id)->GetUnread());
        f->OnCommand(CMailReadFrame::ID_MESSAGE_FORWARD);
        const std::vector<MessageID> now = GetMessageMgr()->GetMessageIDs(drafts);
        QCOMPARE(now.size(), before + 2);
        // The list ends with the newest drafts: the reply, made first, is the last but one, and
        // the forward is the last.
        const std::string_view subject = record(drafts, now[now.size() - 2])->GetSubject();
        QCOMPARE(QString::fromUtf8(subject.data(), qsizetype(subject.size())),
                 QStringLiteral("Re: Please answer"));
        // The read window stays; each draft opens in a write window of its own.
        QVERIFY(GetMessageFrameMgr().IsMessageOpen(m_inbox, id));
        QVERIFY(GetMessageFrameMgr().IsMessageOpen(drafts, now[now.size() - 2]));
        QVERIFY(GetMessageFrameMgr().IsMessageOpen(drafts, now.back()));
        // Discarded unchanged, the drafts made for them go again.
        MessageBoxScript::Push(IDNO);
        // Two answers are queued because each of the two write windows asks once when it is
        // closed. No means do not save.
        MessageBoxScript::Push(IDNO);
        QVERIFY(GetMessageFrameMgr().CloseMessageFrame(drafts, now[now.size() - 2]));
        QVERIFY(GetMessageFrameMgr().CloseMessageFrame(drafts, now.back()));
        // The folder is back at its old count, so discarding removes the stored draft and not just
        // its window.
        QCOMPARE(GetMessageMgr()->GetMessageIDs(drafts).size(), before);
    }

    void aMailtoLinkOpensAWriteWindowAndADiscardLeavesNoDraft()
    {
        const FolderID drafts = GetMailFolderTree()->GetDraftsFolderID();
        const std::size_t before = GetMessageMgr()->GetMessageIDs(drafts).size();
        QVERIFY(
            GetMessageFrameMgr().NewMessageFromMailto(QStringLiteral("mailto:a@x.org,b@x.org?subject=Hi")));
        const std::vector<MessageID> now = GetMessageMgr()->GetMessageIDs(drafts);
        // The draft is stored as soon as the link opens, before anything is typed, which is why a
        // discard has to remove it again.
        QCOMPARE(now.size(), before + 1);
        QVERIFY(GetMessageFrameMgr().IsMessageOpen(drafts, now.back()));
        MessageBoxScript::Push(IDNO);
        QVERIFY(GetMessageFrameMgr().CloseMessageFrame(drafts, now.back()));
        QCOMPARE(GetMessageMgr()->GetMessageIDs(drafts).size(), before);
        // A draft the store does not know opens no window.
        QVERIFY(!GetMessageFrameMgr().OpenWriteWindow(drafts, 12345, false, true));
    }

    void saveAsWritesTheMessageAsText()
    {
        CMailReadFrame* f = open(m_inbox, addInbox("Keep this"));
        QVERIFY(f);
        // The name is given without an ending. The file is then read as "kept.txt", which shows
        // that saving adds the ending itself.
        const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("kept"));
        FileDialogScript::Push(path);
        // Whatever has the focus, the document hands Save As to the frame.
        static_cast<CMailReadDoc*>(f->GetActiveDocument())->OnSaveAs();
        QCOMPARE(FileDialogScript::AskedQuestions().last().caption, QStringLiteral("Save Message As"));
        QFile saved(path + QStringLiteral(".txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QVERIFY(text.contains("Keep this"));
        // The subject and a phrase of the body are both looked for, so a file with headers alone
        // would not pass.
        QVERIFY(text.contains("the figures for the quarter"));
        // An empty selection stands for a cancelled dialog; the command has to return from it
        // normally.
        FileDialogScript::Push(QStringList{});
        f->OnCommand(CMailReadFrame::ID_FILE_SAVE_AS);
    }

    void viewSourceShowsTheStoredText()
    {
        CMailReadFrame* f = open(m_inbox, addInbox("Source"));
        QVERIFY(f);
        // The tally is compared as a difference, so earlier uses of the dialog do not matter.
        const int before = DialogScript::TimesAsked(QString::fromLatin1(CViewMessageSourceDlg::kScriptName));
        // Queues the result 0 for the dialog, so that the command returns without a user closing
        // it.
        DialogScript::Push(QString::fromLatin1(CViewMessageSourceDlg::kScriptName), 0);
        f->OnCommand(CMailReadFrame::ID_MESSAGE_VIEW_SOURCE);
        QCOMPARE(DialogScript::TimesAsked(QString::fromLatin1(CViewMessageSourceDlg::kScriptName)),
                 before + 1);
    }

    void bodyShowsInTheDisplayOfItsType()
    {
        CMailReadFrame* plain = open(m_inbox, addInbox("Plain"));
        QVERIFY(plain);
        CMailReadView* view = plain->GetReadView();
        // The display is cast to the common base because QCOMPARE needs the same pointer type on
        // both sides.
        QCOMPARE(view->GetCurrentDisplay(), static_cast<CBodyDisplay*>(view->GetPlainDisplay()));
        QVERIFY(!plain->GetBodyFile().isEmpty());
        // The text may arrive after the window has opened, so the check is retried.
        QTRY_VERIFY(view->GetPlainDisplay()->toPlainText().contains("the figures for the quarter"));
        QCOMPARE(view->GetPlainDisplay()->geometry(), view->rect());
        // The view holds both displays at once. The one not in use is moved far off to the left,
        // so its position, not its visibility, shows that it is out of the way.
        QVERIFY(view->GetHTMLDisplay()->pos().x() < -5000);

        // Written out in full because this case needs a message whose sole part is text/html.
        const QByteArray html = "From: Alice <alice@example.org>\r\nTo: bob@example.org\r\nSubject: Rich\r\n"
                                "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                "<html><body><p>Rich <b>text</b></p></body></html>\r\n";
        CMailReadFrame* rich = open(m_inbox, addMessage(m_inbox, html));
        QVERIFY(rich);
        CMailReadView* richView = rich->GetReadView();
        QCOMPARE(richView->GetCurrentDisplay(), static_cast<CBodyDisplay*>(richView->GetHTMLDisplay()));
        QCOMPARE(richView->GetHTMLDisplay()->GetCurrentFile(), rich->GetBodyFile());
        // The engine keeps the body files while the window is open, and removes them after.
        const QString body = rich->GetBodyFile();
        QVERIFY(QFile::exists(body));
        QVERIFY(rich->CloseMessageWindow());
        QVERIFY(!QFile::exists(body));
    }

    void tabFromTheLastHeaderFieldGoesIntoTheBody()
    {
        CMailReadFrame* f = open(m_inbox, addInbox("Tabbing", "Dave <dave@example.org>"));
        QVERIFY(f);
        f->ActivateMessageFrame();
        // Qt gives keyboard focus to widgets of the active window, so the main window is activated
        // before any key is sent.
        QApplication::setActiveWindow(m_host->MainWnd());
        CMailHeaderEditCtrl* subject = f->GetHeader()->EditCtrl(HR_SUBJECT);
        subject->setFocus();
        QTRY_VERIFY(subject->hasFocus());
        QTest::keyClick(subject, Qt::Key_Tab);
        // Subject is the last row, so Tab has no further header field to go to and moves on to the
        // body.
        QTRY_VERIFY(f->GetReadView()->HasFocus());
        // Shift+Tab from the first row leaves for the body too; Tab inside the header walks the rows.
        CAddressRichEditCtrl* from = f->GetHeader()->AddressCtrl(HR_FROM);
        from->setFocus();
        QTRY_VERIFY(from->hasFocus());
        QTest::keyClick(from, Qt::Key_Tab);
        QTRY_VERIFY(f->GetHeader()->AddressCtrl(HR_TO)->hasFocus());
        QTest::keyClick(f->GetHeader()->AddressCtrl(HR_TO), Qt::Key_Tab);
        // The message was given a Cc so that this row exists; Tab stops there after To.
        QTRY_VERIFY(f->GetHeader()->AddressCtrl(HR_CC)->hasFocus());
        from->setFocus();
        QTRY_VERIFY(from->hasFocus());
        // Qt reports Shift+Tab as its own key, Key_Backtab, with the Shift modifier set.
        QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(f->GetReadView()->HasFocus());
    }

    void editCommandsGoWhereTheFocusIs()
    {
        CMailReadFrame* f = open(m_inbox, addInbox("Editing", {}, {700}));
        QVERIFY(f);
        f->ActivateMessageFrame();
        QApplication::setActiveWindow(m_host->MainWnd());
        CAddressRichEditCtrl* to = f->GetHeader()->AddressCtrl(HR_TO);
        to->setFocus();
        QTRY_VERIFY(to->hasFocus());
        // The header fields are read-only, so Cut and Paste stay disabled although a text field
        // has the focus.
        QVERIFY(!f->IsCommandEnabled(CMailReadFrame::ID_EDIT_CUT));
        QVERIFY(!f->IsCommandEnabled(CMailReadFrame::ID_EDIT_PASTE));
        // Copy needs a selection, so Select All comes first. The clipboard then holds the row as
        // displayed, with the name and not the address of the first recipient.
        f->OnCommand(CMailReadFrame::ID_EDIT_SELECT_ALL);
        QVERIFY(f->IsCommandEnabled(CMailReadFrame::ID_EDIT_COPY));
        f->OnCommand(CMailReadFrame::ID_EDIT_COPY);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Bob Builder; carol@example.org"));

        CMailReadView* view = f->GetReadView();
        // Selecting before the body has loaded would copy too little, so its text is awaited
        // first.
        QTRY_VERIFY(view->GetPlainDisplay()->toPlainText().contains("Alice"));
        view->FocusDisplay();
        QTRY_VERIFY(view->HasFocus());
        f->OnCommand(CMailReadFrame::ID_EDIT_SELECT_ALL);
        f->OnCommand(CMailReadFrame::ID_EDIT_COPY);
        QVERIFY(QApplication::clipboard()->text().contains("the figures for the quarter"));
        // The body's own context menu commands reach the display shown.
        QApplication::clipboard()->clear();
        // Moving the cursor drops the selection left by the frame's commands. What is copied next
        // must therefore come from the messages sent to the view.
        view->GetPlainDisplay()->moveCursor(QTextCursor::Start);
        SendWindowMessage(view, WM_COMMAND, ID_BODY_SELECT_ALL);
        SendWindowMessage(view, WM_COMMAND, ID_BODY_COPY);
        QVERIFY(QApplication::clipboard()->text().startsWith("Hello Bob,"));

        CAttachListCtrl* list = f->GetAttachCtrl()->List();
        QTRY_COMPARE(list->count(), 1);
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        // The attachment list supports Select All but not Copy, so the same command changes its
        // state as the focus moves from the header to the list.
        QVERIFY(!f->IsCommandEnabled(CMailReadFrame::ID_EDIT_COPY));
        QVERIFY(f->IsCommandEnabled(CMailReadFrame::ID_EDIT_SELECT_ALL));
        f->OnCommand(CMailReadFrame::ID_EDIT_SELECT_ALL);
        QCOMPARE(list->selectedItems().size(), 1);
    }

    void attachmentsFillTheStrip()
    {
        // The sizes lie around a rounding step, to pin down how they are shown.
        CMailReadFrame* f =
            open(m_inbox, addInbox("With files", "Dave <dave@example.org>", {500, 2047, 2048}));
        QVERIFY(f);
        QVERIFY(f->AttachmentsShown());
        CAttachCtrl* strip = f->GetAttachCtrl();
        QVERIFY(strip->isVisible() && strip->IsReadOnly());
        QTRY_COMPARE(strip->List()->count(), 3);
        // The geometry below is computed from the client area, so the test waits until it has its
        // real size.
        QTRY_VERIFY(f->GetClientArea()->height() > 300);
        QStringList lines;
        for (int i = 0; i < 3; ++i)
            lines << strip->List()->item(i)->text();
        // Sizes are cut to whole units of 1024 bytes, with 1 KB as the least: 500 shows as 1, 2047
        // also as 1, and 2048 as 2.
        QCOMPARE(lines,
                 (QStringList{"figures-1.pdf (1 KB)", "figures-2.pdf (1 KB)", "figures-3.pdf (2 KB)"}));
        // Header at the top, strip of fixed height at the bottom, the body between.
        const QRect client = f->GetClientArea()->rect();
        // The strip takes the lowest 60 pixels. In a client area 600 high with a header of 150, it
        // starts at 540 and the body gets 390.
        QCOMPARE(strip->geometry(), QRect(0, client.height() - 60, client.width(), 60));
        QCOMPARE(f->GetHeader()->geometry(), QRect(0, 0, client.width(), f->GetHeader()->GetHeight()));
        QCOMPARE(f->GetView()->geometry(), QRect(0, f->GetHeader()->GetHeight(), client.width(),
                                                 client.height() - 60 - f->GetHeader()->GetHeight()));
        // A message without attachments keeps the strip hidden and the view down to the bottom.
        CMailReadFrame* g = open(m_inbox, addInbox("Without files"));
        QVERIFY(g && !g->AttachmentsShown() && !g->GetAttachCtrl()->isVisible());
        // The view reaches the last pixel row, so a hidden strip leaves no empty band.
        QCOMPARE(g->GetView()->geometry().bottom(), g->GetClientArea()->rect().bottom());

        // The window gets a fixed size and comes to the front before its picture is kept.
        f->resize(880, 520);
        f->GetMdiSubWindow()->resize(900, 600);
        f->ActivateMessageFrame();
        QTRY_VERIFY(f->GetMdiSubWindow()->isVisible());
        QVERIFY(Screenshots::Keep(*f->GetMdiSubWindow(), QStringLiteral("readwindow.png")));
    }

    // The same profile name is loaded again, and even that closes the windows, since they show
    // messages of the store that was loaded before. The frames are gone when the call returns; the
    // subwindows follow from the event loop.
    void profileChangeClosesReadWindows()
    {
        QVERIFY(open(m_inbox, addInbox("Profile one")));
        QVERIFY(open(m_inbox, addInbox("Profile two")));
        QCOMPARE(MailDocComponent::LoadNewProfile("reader"), 1);
        QVERIFY(!GetMessageFrameMgr().HasOpenFrames());
        QTRY_VERIFY(m_host->MainWnd()->GetMdiArea()->subWindowList().isEmpty());
        // The folder tree is asked again after the reload, so the member does not hold an ID from
        // the earlier load.
        m_inbox = GetMailFolderTree()->GetInboxFolderID();
    }
};

// Supplies main() and the application object; the generated code for the class above is included
// after it.
QTEST_MAIN(TestReadWindow)
#include "tst_read_window.moc"
