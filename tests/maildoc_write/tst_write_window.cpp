// The write window on a real store: every road that opens one, storing to the Drafts folder (by
// command, by the autosave timer, at the close question), discarding, sending into the Outbox with
// its checks, saving as text, and that nothing typed is lost when the engine refuses a store.

#include "Screenshots.h"
#include "WriteTestUtil.h"
#include "maildoc/base/BitmapTable.h"
#include "maildoc/frames/CAddressRichEditCtrl.h"
#include "maildoc/frames/CAttachCtrl.h"
#include "maildoc/frames/CAttachListCtrl.h"
#include "maildoc/frames/CMailHeaderEditCtrl.h"
#include "maildoc/frames/CMailHeaderEntryWnd.h"
#include "maildoc/frames/HeaderMessages.h"
#include "maildoc/write/WriteMessages.h"
#include "maileng/CAttachmentInfo.h"
#include "maileng/CMailCommunicator.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CProfileReg.h"
#include "suite/CVToolBar.h"
#include "suite/DialogScript.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

using namespace WriteTest;

// All cases share one host and one mail store, and messages stored by earlier cases stay there.
// Folder sizes are therefore compared with a count taken inside the same case, not with fixed
// numbers.
class TestWriteWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Holds the files that cases attach or save. It is removed together with the test object, so
    // it outlasts every window.
    QTemporaryDir m_files;
    // Invalid until initTestCase reads them from the folder tree, which needs the started
    // component.
    FolderID m_inbox = INVALID_FOLDER_ID, m_drafts = INVALID_FOLDER_ID, m_outbox = INVALID_FOLDER_ID;

    // Each number in the list adds one attachment, so {3000, 5000} gives two. The sender is fixed,
    // and the reply cases rely on it when they expect Alice Example in the To field.
    MessageID addInbox(const QByteArray& subject, const QList<int>& attachments = {})
    {
        return addMessage(m_inbox, messageSource(subject, "Alice Example <alice@example.org>",
                                                 "dave@example.org", attachments));
    }
    // A window for a new message with these fields, through the frame manager.
    CMailWriteFrame* newMessage(const QString& to, const QString& cc, const QString& subject,
                                const QString& text)
    {
        const std::vector<MessageID> before = messagesIn(m_drafts);
        if (!GetMessageFrameMgr().NewMessage(to, cc, subject, text))
            return nullptr;
        const std::vector<MessageID> after = messagesIn(m_drafts);
        return after.size() == before.size() + 1 ? writeFrame(m_drafts, after.back()) : nullptr;
    }
    // A window opened by the write template itself, on nothing stored.
    CMailWriteFrame* emptyWindow()
    {
        // A missing template, document or frame comes back as null, so callers check the result
        // before using it. The null path is what makes the document start without a stored
        // message.
        CBaseMultiDocTemplate* tmpl = CBaseMultiDocTemplate::GetDocTemplate(604);
        CBaseDocument* doc = tmpl ? tmpl->OpenDocumentFile(nullptr) : nullptr;
        return doc ? qobject_cast<CMailWriteFrame*>(doc->GetFirstFrame()) : nullptr;
    }
    // Works in two steps: the engine first stores a reply draft in Drafts, then a window opens on
    // that id. The third argument is true here and for the forward, whose drafts go when
    // discarded, and false for the reopened draft, which stays.
    CMailWriteFrame* reply(MessageID original, bool all = false)
    {
        MessageID id = INVALID_MESSAGE_ID;
        if (!GetMessageMgr()->CreateEmptyReplyInFolder(m_inbox, original, m_drafts, all, id) ||
            !GetMessageFrameMgr().OpenWriteWindow(m_drafts, id, true, false))
            return nullptr;
        return writeFrame(m_drafts, id);
    }
    // The To text is added to what the field already holds, while subject and body are replaced.
    // An empty address leaves the field untouched.
    static void type(CMailWriteFrame* f, const QString& to, const QString& subject, const QString& text)
    {
        if (!to.isEmpty())
            f->GetHeader()->AddToText(to);
        f->GetHeader()->SetSubject(subject);
        f->GetBody()->SetText(text);
    }
    // The QFile is closed when it goes out of scope, so the content is on disk before a caller
    // attaches the path.
    QString file(const QString& name, const QByteArray& content)
    {
        QString path = m_files.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return path;
    }
    // The texts of the questions since the last ClearAsked, in the order they were put. Cases
    // compare the whole list, so an unexpected extra question fails them too.
    static QStringList asked()
    {
        QStringList texts;
        for (const auto& a : MessageBoxScript::AskedQuestions())
            texts << a.text;
        return texts;
    }
    // Closes through the host's road (the MDI window's close) and says whether it went.
    static bool closeWindow(CMailWriteFrame* f)
    {
        // The pointer turns null if the frame is deleted while events run. A frame that is marked
        // destroyed but not yet deleted counts as closed as well, so both outcomes are tested.
        QPointer<CMailWriteFrame> p = f;
        f->CloseFrame();
        QCoreApplication::processEvents();
        return p.isNull() || p->IsDestroyed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        m_host = std::make_unique<TestHost>();
        QVERIFY(startComponent(QStringLiteral("writer")));
        m_inbox = GetMailFolderTree()->GetInboxFolderID();
        m_drafts = GetMailFolderTree()->GetDraftsFolderID();
        m_outbox = GetMailFolderTree()->GetOutboxFolderID();
        // The cases that look at a stored or queued sender expect this name.
        GetMailProfile()->SetSendName("Me Myself");
        m_host->MainWnd()->resize(1000, 760);
        m_host->MainWnd()->show();
        // The focus cases need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_host->MainWnd()));
    }
    void cleanup()
    {
        // Whatever a test left open goes without questions.
        for (int i = 0; i < 8; ++i)
            MessageBoxScript::Push(IDNO);
        // Each open window may put its close question, and the No answers queued above meet them.
        // Eight is more than the cases need, and the surplus is dropped below.
        GetMessageFrameMgr().CloseAllFrames();
        for (QMdiSubWindow* sub : m_host->MainWnd()->GetMdiArea()->subWindowList())
            sub->close();
        // Windows may go only after events have run. The scripts are cleared after this wait,
        // because a window still closing could need an answer.
        QTRY_VERIFY(m_host->MainWnd()->GetMdiArea()->subWindowList().isEmpty());
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
        FileDialogScript::Clear();
        // Takes back the short interval of the autosave case, so that no later window stores a
        // draft in the middle of a count.
        CMailWriteFrame::SetAutosaveIntervalForTesting(0);
        // The first send case ticks the offline notice away, and the setting lives in the profile.
        // Back at 0, the notice appears again for the cases that expect it.
        CProfileReg(CProfileReg::GetDefaultProfileName())
            .WriteProfileInt("MailDoc", "MailWrite_DisableSendOfflineMsg", 0);
    }
    void cleanupTestCase()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
    }

    // ---- Opening ----

    void anEmptyWindowStoresNothingUntilAsked()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        CMailWriteDoc* doc = f->GetWriteDoc();
        QCOMPARE(doc->GetTitle(), QStringLiteral("New Message"));
        // Without a folder id the document has no stored message behind it, unlike the reply
        // windows, which have a draft from the start.
        QCOMPARE(doc->GetFolderID(), INVALID_FOLDER_ID);
        QVERIFY(!doc->IsCreatedForWindow() && doc->HasNoRecipients());
        QVERIFY(f->IsMessageEmpty());
        // Focus arrives through the event loop, so it is waited for instead of being read once.
        QTRY_VERIFY(f->GetHeader()->AddressCtrl(HR_TO)->hasFocus());
        // The write header: To, Cc, Bcc and Subject, editable; no From, no Date.
        for (int row : {HR_TO, HR_CC, HR_BCC, HR_SUBJECT})
            QVERIFY(f->GetHeader()->HasRow(row));
        QVERIFY(!f->GetHeader()->HasRow(HR_FROM) && !f->GetHeader()->HasRow(HR_DATE));
        QVERIFY(!f->GetHeader()->AddressCtrl(HR_TO)->isReadOnly());
        // Opened by the template itself, it is still one of the manager's windows.
        QVERIFY(GetMessageFrameMgr().Frames().contains(f));
        // Taken before the close, so that a draft stored by the closing itself would show in the
        // comparison.
        const std::size_t drafts = messagesIn(m_drafts).size();
        QVERIFY(GetMessageFrameMgr().CloseAllFrames());
        QVERIFY(asked().isEmpty());
        QCOMPARE(messagesIn(m_drafts).size(), drafts);
        QVERIFY(!GetMessageFrameMgr().HasOpenFrames());
    }

    void headerAttachmentsAndToolbarAreNamedForAScreenReader()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        // Joins name and description state into one string, for example "To|described". The
        // wording of the description is not compared, only that there is one. A widget without an
        // interface gives "<no interface>", so it fails with a readable text.
        auto spoken = [](QWidget* w) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            return a ? a->text(QAccessible::Name) + QLatin1Char('|') +
                           (a->text(QAccessible::Description).isEmpty() ? QStringLiteral("<none>")
                                                                        : QStringLiteral("described"))
                     : QStringLiteral("<no interface>");
        };
        CMailHeader* header = f->GetHeader();
        QCOMPARE(spoken(header->AddressCtrl(HR_TO)), QStringLiteral("To|described"));
        QCOMPARE(spoken(header->AddressCtrl(HR_CC)), QStringLiteral("Cc|described"));
        QCOMPARE(spoken(header->AddressCtrl(HR_BCC)), QStringLiteral("Bcc|described"));
        QCOMPARE(spoken(header->EditCtrl(HR_SUBJECT)), QStringLiteral("Subject|described"));
        QCOMPARE(spoken(f->findChild<CAttachListCtrl*>()), QStringLiteral("Attachments|described"));
        auto* bar = f->findChild<CVToolBar*>();
        QVERIFY(bar);
        for (QAction* a : bar->actions()) {
            // Separators and actions without a widget of their own have nothing to be read out.
            if (a->isSeparator() || !bar->widgetForAction(a))
                continue;
            QString label = a->text();
            // The ampersand marks the shortcut letter in the action's text and is not part of the
            // spoken name.
            label.remove(QLatin1Char('&'));
            QCOMPARE(spoken(bar->widgetForAction(a)), label + QStringLiteral("|described"));
        }

        // The address field's menu from the keyboard.
        QWidget* to = header->AddressCtrl(HR_TO);
        QTRY_VERIFY(to->hasFocus());
        bool opened = false;
        QTimer poll;
        poll.setInterval(5);
        // If the menu runs an event loop of its own, keyClick does not return until it closes. The
        // timer fires inside that loop, notes the popup and closes it, which lets the test go on.
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                opened = true;
                menu->close();
            }
        });
        poll.start();
        QTest::keyClick(to, Qt::Key_F10, Qt::ShiftModifier);
        // Covers the other case too, a menu that appears only after keyClick has returned.
        QTRY_VERIFY(opened);
        poll.stop();
        // The closed popup leaves the offscreen platform without an active window; the next
        // cases wait for focus.
        QApplication::setActiveWindow(f->window());
        QVERIFY(GetMessageFrameMgr().CloseAllFrames());
    }

    void newMessageAndMailtoFillTheHeader_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QStringList>("cc");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        // The empty url selects the NewMessage road in the test below; any other row goes through
        // the mailto parser.
        QTest::newRow("new message") << QString() << QStringList{"ann@example.org", "ben@example.org"}
                                     << QStringList{"cid@example.org"} << "Plans"
                                     << "See you at ten.";
        // The address in the path comes before the one in "to=", and of two subjects the first one
        // counts.
        QTest::newRow("mailto, path and to, two subjects")
            << "mailto:ann@example.org?to=ben@example.org&subject=First&subject=Second&body=Hello"
            << QStringList{"ann@example.org", "ben@example.org"} << QStringList{} << "First"
            << "Hello";
    }
    void newMessageAndMailtoFillTheHeader()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, to);
        QFETCH(QStringList, cc);
        QFETCH(QString, subject);
        QFETCH(QString, text);
        const std::vector<MessageID> before = messagesIn(m_drafts);
        if (url.isEmpty())
            QVERIFY(GetMessageFrameMgr().NewMessage(to.join(";"), cc.join(";"), subject, text));
        else
            QVERIFY(GetMessageFrameMgr().NewMessageFromMailto(url));
        const std::vector<MessageID> after = messagesIn(m_drafts);
        // Both roads store exactly one draft. The ids come oldest first, so the last one is the
        // draft just made.
        QCOMPARE(after.size(), before.size() + 1);
        CMailWriteFrame* f = writeFrame(m_drafts, after.back());
        QVERIFY(f);
        QVERIFY(f->GetWriteDoc()->IsCreatedForWindow() && f->IsCreatedForWindow());
        // Only the addresses are collected, so display names do not take part in the comparison.
        QStringList typedTo, typedCc;
        for (const TAddress& a : f->GetHeader()->GetTypedTo())
            typedTo << QString::fromStdString(a.address);
        for (const TAddress& a : f->GetHeader()->GetTypedCc())
            typedCc << QString::fromStdString(a.address);
        QCOMPARE(typedTo, to);
        QCOMPARE(typedCc, cc);
        QCOMPARE(f->GetHeader()->GetSubject(), subject);
        // Trimmed, because the stored body may come back with a line end that the caller did not
        // pass.
        QCOMPARE(f->GetBody()->GetText().trimmed(), text);
        QCOMPARE(f->GetWriteDoc()->GetTitle(), subject + " - Mail Message");
        QTRY_VERIFY(f->GetHeader()->AddressCtrl(HR_TO)->hasFocus());
    }

    void aReplyOpensOnItsDraftWithTheFocusInTheBody()
    {
        CMailWriteFrame* f = reply(addInbox("Quarterly figures"));
        QVERIFY(f);
        QCOMPARE(f->GetFolderID(), m_drafts);
        QCOMPARE(f->GetWriteDoc()->GetTitle(), QStringLiteral("Re: Quarterly figures - Mail Message"));
        QCOMPARE(f->GetHeader()->GetTypedTo(),
                 (std::vector<TAddress>{{"Alice Example", "alice@example.org"}}));
        QCOMPARE(f->GetHeader()->GetSubject(), QStringLiteral("Re: Quarterly figures"));
        QVERIFY(f->GetBody()->GetText().contains("the figures for the quarter are attached"));
        // The caret stands before the quoted text, so that the answer is typed above it.
        QCOMPARE(f->GetBody()->textCursor().position(), 0);
        QTRY_VERIFY(f->GetBody()->hasFocus());
        // Opening it again brings the same window forward.
        QVERIFY(GetMessageFrameMgr().OpenWriteWindow(m_drafts, f->GetMessageID(), true, false));
        // One frame in all, which also relies on cleanup having closed the windows of earlier
        // cases.
        QCOMPARE(GetMessageFrameMgr().Frames().size(), 1);
    }

    void aForwardBringsTheAttachmentsBackAsFilesOfItsOwn()
    {
        const MessageID original = addInbox("Figures attached", {3000, 5000});
        MessageID id = INVALID_MESSAGE_ID;
        QVERIFY(GetMessageMgr()->CreateEmptyForwardInFolder(m_inbox, original, m_drafts, id));
        QVERIFY(GetMessageFrameMgr().OpenWriteWindow(m_drafts, id, true, true));
        CMailWriteFrame* f = writeFrame(m_drafts, id);
        QVERIFY(f);
        QVERIFY(f->AttachmentsShown());
        CAttachListCtrl* list = f->GetAttachCtrl()->List();
        // The attachments are brought in after the window has opened, so the count is waited for.
        // Only then is the enumeration flag expected to be down.
        QTRY_COMPARE(list->GetCount(), 2);
        QVERIFY(!f->IsEnumeratingAttachments());
        QStringList copies;
        for (int i = 0; i < 2; ++i) {
            // A forwarded attachment must be of the kind that has a file path, since storing the
            // message again reads that file. The paths are noted now because the list goes with
            // the window.
            auto* copy = dynamic_cast<CNewAttachmentInfo*>(list->Attachment(i));
            QVERIFY(copy);
            QVERIFY(QFileInfo::exists(QString::fromStdString(copy->GetPath())));
            copies << QString::fromStdString(copy->GetPath());
        }
        QCOMPARE(list->Attachment(0)->GetFileName(), std::string("figures-1.pdf"));
        QTRY_VERIFY(f->GetHeader()->AddressCtrl(HR_TO)->hasFocus());
        // Discarding the window deletes the forward and its copies.
        MessageBoxScript::Push(IDNO);
        QVERIFY(closeWindow(f));
        QVERIFY(!record(m_drafts, id));
        // The copies belong to the window, so nothing of them may stay on disk once it is
        // discarded.
        for (const QString& c : copies)
            QVERIFY(!QFileInfo::exists(c));
    }

    void aReopenedDraftKeepsItsIdentity()
    {
        CMessageInfo r;
        r.SetSender({"Me", "me@example.org"});
        r.SetTo({{"Ann", "ann@example.org"}});
        r.SetSubject("Unfinished");
        MessageID id = INVALID_MESSAGE_ID;
        QVERIFY(GetMessageMgr()->CreateDraftInFolder(r, "Half a thought", {}, m_drafts, id));
        // The false in third place makes this a draft that existed before the window, which is why
        // IsCreatedForWindow is false below and No does not delete it.
        QVERIFY(GetMessageFrameMgr().OpenWriteWindow(m_drafts, id, false, false));
        CMailWriteFrame* f = writeFrame(m_drafts, id);
        QVERIFY(f && !f->IsCreatedForWindow());
        QCOMPARE(f->GetHeader()->AddressCtrl(HR_TO)->Ranges().size(), std::size_t(1));
        QCOMPARE(f->GetBody()->GetText().trimmed(), QStringLiteral("Half a thought"));
        // Discarding it keeps the stored draft as it was.
        f->GetBody()->SetText("A changed thought");
        MessageBoxScript::Push(IDNO);
        QVERIFY(closeWindow(f));
        QCOMPARE(asked(),
                 QStringList{"Do you want to save this message to your Drafts folder before closing it?"});
        QVERIFY(record(m_drafts, id));
        // The changed text was in the editor only. Answering No drops it and leaves the stored
        // body untouched.
        QCOMPARE(body(m_drafts, id), QStringLiteral("Half a thought"));
    }

    // ---- Storing in the Drafts folder ----

    void saveStoresTheDraftAndTheWindowFollowsIt()
    {
        CMailWriteFrame* f = reply(addInbox("Lunch"));
        QVERIFY(f);
        // Storing may replace the message under a new id, so the old one is kept for comparison.
        const MessageID old = f->GetMessageID();
        f->GetHeader()->AddCcText("cid@example.org");
        f->GetBody()->SetText("Tuesday suits me.");
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_FILE_SAVE));
        QVERIFY(asked().isEmpty());
        QCOMPARE(f->GetFolderID(), m_drafts);
        const MessageID now = f->GetMessageID();
        // An explicit save makes the draft the user's own. The flag falls, and from then on a
        // discard no longer deletes it.
        QVERIFY(!f->IsCreatedForWindow());
        QCOMPARE(f->GetWriteDoc()->GetMessageID(), now);
        // The frame manager finds windows by folder and message id, so its lookup has to follow
        // the new id, or opening the draft again would give a second window.
        QVERIFY(GetMessageFrameMgr().IsMessageOpen(m_drafts, now));
        // Either outcome is accepted, the same id or a new one. With a new id the old draft must
        // be gone, or the folder would hold the message twice.
        if (now != old)
            QVERIFY(!record(m_drafts, old));
        auto stored = record(m_drafts, now);
        QVERIFY(stored);
        QCOMPARE(stored->GetState(), std::uint32_t(MS_DRAFT));
        QVERIFY(stored->GetUnread());
        // An address typed without a name is stored with an empty name, not with the address
        // repeated in its place.
        QCOMPARE(stored->GetCc(), (std::vector<TAddress>{{"", "cid@example.org"}}));
        QCOMPARE(stored->GetSender()->name, std::string("Me Myself"));
        QCOMPARE(stored->GetSender()->address, std::string("me@example.org"));
        QCOMPARE(body(m_drafts, now), QStringLiteral("Tuesday suits me."));
        // After an explicit save, No at the close question keeps the draft.
        MessageBoxScript::Push(IDNO);
        QVERIFY(closeWindow(f));
        QVERIFY(record(m_drafts, now));
    }

    void theAutosaveTimerStoresAndADiscardTakesItBack()
    {
        // Set before the window opens, so that its timer works with the short interval. cleanup
        // sets it back.
        CMailWriteFrame::SetAutosaveIntervalForTesting(20);
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        QCOMPARE(f->AutosaveTimer()->property("timerId").toInt(), 670);
        type(f, "ann@example.org", "Autosaved", "Typed before the crash.");
        // The window starts with an invalid id, so a valid one proves that the timer has stored
        // the message without any command.
        QTRY_VERIFY(f->GetMessageID() != INVALID_MESSAGE_ID);
        const MessageID id = f->GetMessageID();
        QCOMPARE(f->GetFolderID(), m_drafts);
        QCOMPARE(body(m_drafts, id), QStringLiteral("Typed before the crash."));
        // Later autosaves replace the same draft: one draft, never two.
        f->GetBody()->SetText("Typed a little more.");
        // The ids are read afresh on each try, because an autosave may replace the draft under
        // another id while this waits.
        QTRY_COMPARE(body(f->GetFolderID(), f->GetMessageID()), QStringLiteral("Typed a little more."));
        const std::size_t drafts = messagesIn(m_drafts).size();
        // The spy starts counting here, so three more ticks pass over unchanged text, and the
        // number of drafts must not grow.
        QSignalSpy ticks(f->AutosaveTimer(), &QTimer::timeout);
        QTRY_VERIFY(ticks.size() >= 3);
        QCOMPARE(messagesIn(m_drafts).size(), drafts);
        // The user never asked for that draft: No at the close takes it back.
        const MessageID last = f->GetMessageID();
        MessageBoxScript::Push(IDNO);
        QVERIFY(closeWindow(f));
        QCOMPARE(asked(),
                 QStringList{"Do you want to save this message to your Drafts folder before closing it?"});
        // Checks the id read just before the close, as the id from the first autosave may already
        // have been replaced.
        QVERIFY(!record(m_drafts, last));
    }

    // "stored" means one draft more than before the window was opened. That is why Cancel gives
    // false for a new window, which has stored nothing, but true for a reply, whose draft exists
    // from the start.
    void theCloseQuestion_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("stored");
        // A window on a draft made for it asks about the Drafts folder, while a window with
        // nothing stored asks about the changes.
        const QString drafts = "Do you want to save this message to your Drafts folder before closing it?";
        const QString changes = "Do you want to save your changes to this message before closing it?";
        QTest::newRow("new window, Yes stores") << "new" << IDYES << changes << true << true;
        QTest::newRow("new window, No stores nothing") << "new" << IDNO << changes << true << false;
        QTest::newRow("new window, Cancel keeps it open") << "new" << IDCANCEL << changes << false << false;
        QTest::newRow("reply, Yes keeps the draft") << "reply" << IDYES << drafts << true << true;
        QTest::newRow("reply, No deletes the draft") << "reply" << IDNO << drafts << true << false;
        QTest::newRow("reply, Cancel keeps it open") << "reply" << IDCANCEL << drafts << false << true;
    }
    void theCloseQuestion()
    {
        QFETCH(QString, road);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, closed);
        QFETCH(bool, stored);
        // Must be counted before the window opens, since a reply adds its draft on opening. The
        // reply with No therefore ends at the old count, and with Yes at one more.
        const std::size_t before = messagesIn(m_drafts).size();
        CMailWriteFrame* f = road == "new" ? emptyWindow() : reply(addInbox("Question"));
        QVERIFY(f);
        f->GetBody()->SetText("Some words.");
        MessageBoxScript::Push(answer);
        QCOMPARE(closeWindow(f), closed);
        QCOMPARE(asked(), QStringList{question});
        QCOMPARE(MessageBoxScript::AskedQuestions()[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
        QCOMPARE(messagesIn(m_drafts).size(), before + (stored ? 1 : 0));
        // A cancelled close leaves the reply's draft with its old text, and the new words are
        // still only in the editor, so the body is compared for closed windows alone.
        if (stored && closed)
            QCOMPARE(body(m_drafts, messagesIn(m_drafts).back()), QStringLiteral("Some words."));
        if (!closed)
            QVERIFY(!f->IsDestroyed() && f->isVisible());
    }

    void leavingTheApplicationAsksFirst()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        f->GetBody()->SetText("Unsaved words.");
        CBaseMultiDocTemplate* tmpl = CBaseMultiDocTemplate::GetDocTemplate(604);
        MessageBoxScript::Push(IDCANCEL);
        // One refusal is enough to stop the exit. LeaveRefused then ends the round, and the next
        // attempt asks the question afresh.
        QVERIFY(!tmpl->CanExitApplication());
        tmpl->LeaveRefused();
        QVERIFY(!f->IsDestroyed());
        const std::size_t drafts = messagesIn(m_drafts).size();
        MessageBoxScript::Push(IDYES);
        QVERIFY(tmpl->CanExitApplication());
        // Yes stores the message while the question is being answered, before LeaveAgreed is
        // called.
        QCOMPARE(messagesIn(m_drafts).size(), drafts + 1);
        // Every window agreed: the answers are carried out.
        tmpl->LeaveAgreed();
        // The question was answered: the window now goes without asking again.
        QVERIFY(closeWindow(f));
        // One question was cancelled and one answered with Yes. A third would mean that the close
        // had forgotten the answer already given.
        QCOMPARE(asked().size(), 2);
    }

    void anEmptyReplyGoesWithoutAQuestion()
    {
        CMailWriteFrame* f = reply(addInbox("Empty"));
        QVERIFY(f);
        const MessageID id = f->GetMessageID();
        // A reply comes with a recipient, a subject and quoted text. All three have to go before
        // the message counts as empty.
        f->GetHeader()->AddressCtrl(HR_TO)->clear();
        f->GetHeader()->SetSubject({});
        f->GetBody()->SetText({});
        QVERIFY(f->IsMessageEmpty());
        QVERIFY(GetMessageFrameMgr().CloseMessageFrame(m_drafts, id));
        QVERIFY(asked().isEmpty());
        // The draft was made for this window, so an empty reply takes it along instead of leaving
        // a blank message in Drafts.
        QVERIFY(!record(m_drafts, id));
        QVERIFY(!GetMessageFrameMgr().IsMessageOpen(m_drafts, id));
    }

    // ---- Sending ----

    void sendChecksStopBeforeAnythingIsStored_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("question");
        QTest::addColumn<std::uint32_t>("boxType");
        // The rows stop at different checks: recipient, subject, address book. Each type is
        // compared as well, since it decides which buttons the user gets.
        QTest::newRow("nobody to send to")
            << ""
            << "Hello" << QList<int>{IDOK}
            << "This message cannot be sent, because it is not addressed to anyone."
            << (MB_OK | MB_ICONWARNING);
        QTest::newRow("no subject, Cancel")
            << "ann@example.org"
            << "" << QList<int>{IDCANCEL}
            << "Your message has no Subject.  Would you like to send the message anyway?"
            << (MB_OKCANCEL | MB_ICONQUESTION);
        // Three answers are queued in case the check asks more than once. Only the first question
        // is compared, and cleanup drops what is left over.
        QTest::newRow("a name the address book does not know")
            << "Nobody Known"
            << "Hello" << QList<int>{IDNO, IDNO, IDNO}
            << "\"Nobody Known\" was not found in your Address Book.  Would you like to create a new entry "
               "for it?"
            << (MB_YESNO | MB_ICONWARNING);
    }
    void sendChecksStopBeforeAnythingIsStored()
    {
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QList<int>, answers);
        QFETCH(QString, question);
        QFETCH(std::uint32_t, boxType);
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        type(f, to, subject, "Body");
        // Counted after typing and before the command, so the comparison sees just what the send
        // itself does.
        const std::size_t outbox = messagesIn(m_outbox).size(), drafts = messagesIn(m_drafts).size();
        for (int a : answers)
            MessageBoxScript::Push(a);
        // The command reports true although the send was stopped: it was handled, which says
        // nothing about the message having gone. IsSent tells that.
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_MESSAGE_SEND));
        QVERIFY(!asked().isEmpty());
        QCOMPARE(asked()[0], question);
        QCOMPARE(MessageBoxScript::AskedQuestions()[0].type, boxType);
        QCOMPARE(messagesIn(m_outbox).size(), outbox);
        QCOMPARE(messagesIn(m_drafts).size(), drafts);
        QVERIFY(!f->IsSent());
        // Delivers a close that may have been posted, so the window counts as kept only after such
        // a close had its chance.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!f->IsDestroyed() && f->isVisible());
        QCOMPARE(f->GetBody()->GetText(), QStringLiteral("Body"));
    }

    void sendingANewMessagePutsItInTheOutbox()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        // Turns null when the subwindow is deleted. After a send the frame may go at any time the
        // event loop runs, so the wait below looks at this pointer and not at the frame.
        QPointer<QMdiSubWindow> sub = f->GetMdiSubWindow();
        f->GetHeader()->AddToText("ann@example.org; ben@example.org");
        f->GetHeader()->AddCcText("cid@example.org");
        f->GetHeader()->AddBccText("dee@example.org");
        f->GetHeader()->SetSubject("Figures");
        f->GetBody()->SetText("Here they are.\nRegards");
        // The length is given because the zero byte would end the string early: 6 bytes before the
        // split and 6 in "binary" make 12. The literal is split because the "b" is a hex digit and
        // would be read as part of the \x01 escape.
        const QByteArray bytes("PK\x03\x04\x00\x01"
                               "binary",
                               12);
        f->GetAttachCtrl()->List()->AddFile(file("figures.zip", bytes));
        const std::size_t drafts = messagesIn(m_drafts).size();
        const std::vector<MessageID> before = messagesIn(m_outbox);
        // Not connected: the notice, ticked so it does not come again.
        MessageBoxScript::Push(IDOK | MB_CHECKBOX_TICKED);
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_MESSAGE_SEND));
        QCOMPARE(asked(),
                 QStringList{"This message can't be sent now because you are not currently connected to the "
                             "Internet.  It will be saved in your Outbox and sent the next time you're "
                             "connected."});
        QCOMPARE(MessageBoxScript::AskedQuestions()[0].checkBoxText,
                 QStringLiteral("Don't show this message again"));
        // The tick is kept in the profile, not in the window, so it holds for windows opened later
        // as well.
        QCOMPARE(CProfileReg(CProfileReg::GetDefaultProfileName())
                     .GetProfileInt("MailDoc", "MailWrite_DisableSendOfflineMsg", 0),
                 1);
        QTRY_VERIFY(!sub);
        // A message sent straight from a new window must not leave a draft behind.
        QCOMPARE(messagesIn(m_drafts).size(), drafts);
        const std::vector<MessageID> after = messagesIn(m_outbox);
        QCOMPARE(after.size(), before.size() + 1);
        const MessageID id = after.back();
        auto sent = record(m_outbox, id);
        // Offline, the message is not sent but queued, in the state of one that waits for the next
        // connection.
        QCOMPARE(sent->GetState(), std::uint32_t(MS_WAITING));
        QCOMPARE(sent->GetTo(), (std::vector<TAddress>{{"", "ann@example.org"}, {"", "ben@example.org"}}));
        QCOMPARE(sent->GetCc(), (std::vector<TAddress>{{"", "cid@example.org"}}));
        QCOMPARE(sent->GetBcc(), (std::vector<TAddress>{{"", "dee@example.org"}}));
        QCOMPARE(std::string(sent->GetSubject()), std::string("Figures"));
        QCOMPARE(body(m_outbox, id), QStringLiteral("Here they are.\nRegards"));
        const std::vector<CAttachmentInfo> atts = GetMessageMgr()->GetAttachments(m_outbox, id);
        QCOMPARE(atts.size(), std::size_t(1));
        QCOMPARE(atts[0].GetFileName(), std::string("figures.zip"));
        std::string data;
        QVERIFY(GetMessageMgr()->GetAttachmentData(m_outbox, id, 0, data));
        // The whole content is compared, zero byte included, so an attachment cut at the first
        // zero would be noticed.
        QCOMPARE(QByteArray::fromStdString(data), bytes);

        // With the notice switched off, the next send asks nothing.
        CMailWriteFrame* g = emptyWindow();
        QVERIFY(g);
        type(g, "ann@example.org", "Again", "Quiet");
        QVERIFY(g->OnCommand(CMailWriteFrame::ID_MESSAGE_SEND));
        // The list still holds the notice of the first send, so a count of 1 means that the second
        // send asked nothing.
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
        QCOMPARE(messagesIn(m_outbox).size(), before.size() + 2);
    }

    void sendingWhileConnectedAsksTheEngineAndSaysNothing()
    {
        CMailCommunicator* comm = GetMailCommunicator();
        QVERIFY(comm);
        // The state belongs to the shared communicator, not to this window, so it has to be put
        // back for the other cases.
        comm->SetConnectedState(true);
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        QPointer<QMdiSubWindow> sub = f->GetMdiSubWindow();
        type(f, "ann@example.org", "Online", "Sent at once.");
        const std::size_t outbox = messagesIn(m_outbox).size();
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_MESSAGE_SEND));
        // Reset before the checks below, because a failing check returns from the function at once
        // and would leave the later cases connected.
        comm->SetConnectedState(false);
        QVERIFY(asked().isEmpty());
        QTRY_VERIFY(!sub);
        // No outgoing server in this profile: the message waits for one.
        QCOMPARE(messagesIn(m_outbox).size(), outbox + 1);
        QCOMPARE(record(m_outbox, messagesIn(m_outbox).back())->GetState(), std::uint32_t(MS_WAITING));
    }

    void sendingAReplyMovesItsDraftIntoTheOutbox()
    {
        CMailWriteFrame* f = reply(addInbox("Meeting"));
        QVERIFY(f);
        QPointer<QMdiSubWindow> sub = f->GetMdiSubWindow();
        const MessageID draft = f->GetMessageID();
        f->GetBody()->SetText("Agreed.");
        const std::size_t outbox = messagesIn(m_outbox).size();
        // An empty subject is sent after OK; then the offline notice.
        f->GetHeader()->SetSubject({});
        // Answers are used in the order they are queued: the first goes to the missing subject,
        // the second to the offline notice.
        MessageBoxScript::Push(IDOK);
        MessageBoxScript::Push(IDOK);
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_MESSAGE_SEND));
        QCOMPARE(asked().size(), 2);
        QTRY_VERIFY(!sub);
        // The draft must be gone and the Outbox one longer. Together the two checks tell a move
        // from a copy.
        QVERIFY(!record(m_drafts, draft));
        QCOMPARE(messagesIn(m_outbox).size(), outbox + 1);
        const MessageID id = messagesIn(m_outbox).back();
        QCOMPARE(record(m_outbox, id)->GetState(), std::uint32_t(MS_WAITING));
        QCOMPARE(record(m_outbox, id)->GetTo(),
                 (std::vector<TAddress>{{"Alice Example", "alice@example.org"}}));
        QCOMPARE(body(m_outbox, id), QStringLiteral("Agreed."));
    }

    void aMailtoMessageFromAProfileWithoutAnAccountHasAFrom()
    {
        CMail* mail = GetMailProfile();
        const std::string own = mail->GetName();
        // Leaves the profile without an account name while the send name stays set. The old name
        // is kept to be restored once the message is queued.
        mail->SetName({});
        QVERIFY(GetMessageFrameMgr().NewMessageFromMailto(
            QStringLiteral("mailto:ann@example.org?subject=Order%20question")));
        CMailWriteFrame* f = writeFrame(m_drafts, messagesIn(m_drafts).back());
        QVERIFY(f);
        QCOMPARE(f->GetHeader()->GetSubject(), QStringLiteral("Order question"));
        QPointer<QMdiSubWindow> sub = f->GetMdiSubWindow();
        MessageBoxScript::Push(IDOK);
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_MESSAGE_SEND));
        // Put back before the checks on the queued message, so that a failure there does not
        // change the profile for later cases.
        mail->SetName(own);
        QTRY_VERIFY(!sub);
        auto queued = record(m_outbox, messagesIn(m_outbox).back());
        QVERIFY(queued && queued->GetSender());
        QCOMPARE(queued->GetSender()->name, std::string("Me Myself"));
        // Without an account the address has to be made up. The local part is not fixed by the
        // test, only that the domain is localhost.
        QVERIFY(QString::fromStdString(queued->GetSender()->address).endsWith(QLatin1String("@localhost")));
    }

    void aReplyKeepsItsThreadThroughSavesAndTheSend()
    {
        // The original was written five and a half hours east of UTC; the user reads it at UTC+3.
        const QByteArray tz = qgetenv("TZ");
        // The sign in a TZ string is reversed, so "XYZ-3" is three hours ahead of UTC. 15:00 at
        // +0530 is 09:30 UTC and so 12:30 for this user, the time expected in the quote.
        qputenv("TZ", "XYZ-3");
        // The C library takes over a changed TZ when tzset is called, so it follows both the
        // change and the way back.
        tzset();
        const QByteArray original =
            "From: Alice Example <alice@example.org>\r\nTo: me@example.org\r\nSubject: Thread\r\n"
            "Date: Mon, 03 Jun 2024 15:00:00 +0530\r\nMessage-ID: <second@example.org>\r\n"
            "References: <first@example.org>\r\nIn-Reply-To: <first@example.org>\r\n\r\nStill there?\r\n";
        CMailWriteFrame* f = reply(addMessage(m_inbox, original));
        // The quote is written when the reply is created, so the zone can go back before any check
        // can fail. A variable that was not set is removed again, not set to an empty text.
        if (tz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", tz);
        tzset();
        QVERIFY(f);
        QPointer<QMdiSubWindow> sub = f->GetMdiSubWindow();
        const QString text = f->GetBody()->GetText();
        // The quoted time must be in the reader's zone, with no trace of the sender's offset.
        QVERIFY2(text.contains(QStringLiteral("12:30:00")) && !text.contains(QStringLiteral("+0530")),
                 qPrintable(text));
        // A reply names the original's Message-ID in In-Reply-To and appends it to the original's
        // References, giving first and then second. The leading line feed ties each match to the
        // start of a header line.
        const auto threads = [](FolderID folder, MessageID id) {
            std::string raw;
            if (!GetMessageMgr()->GetRawMessage(folder, id, raw))
                return false;
            const QByteArray bytes = QByteArray::fromStdString(raw);
            return bytes.contains("\nIn-Reply-To: <second@example.org>") &&
                   bytes.contains("\nReferences: <first@example.org> <second@example.org>");
        };
        QVERIFY(threads(m_drafts, f->GetMessageID()));
        // Returns the whole header line with its leading line feed, or an empty array if there is
        // none. The search runs on a lower-case copy because header names ignore case. Its length
        // is the same, so the position also fits the original bytes.
        const auto messageId = [](FolderID folder, MessageID id) {
            std::string raw;
            if (!GetMessageMgr()->GetRawMessage(folder, id, raw))
                return QByteArray();
            const QByteArray bytes = QByteArray::fromStdString(raw);
            const qsizetype at = bytes.toLower().indexOf("\nmessage-id: ");
            return at < 0 ? QByteArray() : bytes.mid(at, bytes.indexOf('\n', at + 1) - at);
        };
        const QByteArray made = messageId(m_drafts, f->GetMessageID());
        QVERIFY(!made.isEmpty());

        // Saved twice, by command and by the autosave, then sent: every store keeps them.
        f->GetBody()->SetText("Yes.");
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_FILE_SAVE));
        QVERIFY(threads(m_drafts, f->GetMessageID()));
        f->GetBody()->SetText("Yes, still.");
        // Calls the store directly instead of waiting for the timer, so the case does not depend
        // on timing.
        QVERIFY(f->SaveToDrafts(false));
        QVERIFY(threads(m_drafts, f->GetMessageID()));
        MessageBoxScript::Push(IDOK);
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_MESSAGE_SEND));
        QTRY_VERIFY(!sub);
        const MessageID queued = messagesIn(m_outbox).back();
        QCOMPARE(body(m_outbox, queued), QStringLiteral("Yes, still."));
        QVERIFY(threads(m_outbox, queued));
        // The id made for the first draft must outlive each replacement. A fresh one at any store
        // would turn the message into a different one.
        QCOMPARE(messageId(m_outbox, queued), made);
    }

    void spellingBeforeSending_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("sent");
        const QString incomplete =
            "The spelling in this message has not been completely checked.  Would you like to "
            "send the message anyway?";
        const QString offline =
            "This message can't be sent now because you are not currently connected to the "
            "Internet.  It will be saved in your Outbox and sent the next time you're connected.";
        // With clean text the offline notice is the only question, and the dialog answer queued by
        // the test is not needed.
        QTest::newRow("clean text: no notice of it")
            << "Fine words here" << QList<int>{IDOK} << QStringList{offline} << true;
        QTest::newRow("cancelled, then No")
            << "Thiss is wrng" << QList<int>{IDNO} << QStringList{incomplete} << false;
        // Yes lets the unchecked message go, and the second answer is for the offline notice that
        // follows.
        QTest::newRow("cancelled, then Yes")
            << "Thiss is wrng" << QList<int>{IDYES, IDOK} << QStringList{incomplete, offline} << true;
    }
    void spellingBeforeSending()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, questions);
        QFETCH(bool, sent);
        // Switches on the check before sending, which lives in the shared profile. It is switched
        // off again right after the send, ahead of the checks.
        GetMailProfile()->SetSpellCheck(true);
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        type(f, "ann@example.org", "Spelling", text);
        const std::size_t outbox = messagesIn(m_outbox).size();
        DialogScript::Push(QStringLiteral("SpellCheckDlg"), IDCANCEL);
        for (int a : answers)
            MessageBoxScript::Push(a);
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_MESSAGE_SEND));
        GetMailProfile()->SetSpellCheck(false);
        DialogScript::Clear();
        QCOMPARE(asked(), questions);
        QCOMPARE(messagesIn(m_outbox).size(), outbox + (sent ? 1 : 0));
        // The frame can still be read here, because no events have run since the command. It goes
        // away later, through the event loop.
        QCOMPARE(f->IsSent(), sent);
    }

    // ---- Save as text ----

    void saveAsTextStoresFirstAndWritesTheFile()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        type(f, "ann@example.org", "Minutes", "Point one.\nPoint two.");
        // Given without an extension, since the save has to add one: "minutes" is looked for as
        // "minutes.txt".
        const QString path = m_files.filePath("minutes");
        FileDialogScript::Push(path);
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_FILE_SAVE_AS));
        QCOMPARE(FileDialogScript::AskedQuestions().last().caption, QStringLiteral("Save Message As"));
        QVERIFY(FileDialogScript::AskedQuestions().last().filter.contains("*.txt"));
        QFile out(path + ".txt");
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(out.readAll());
        QVERIFY(text.contains("Minutes"));
        QVERIFY(text.contains("Point two."));
        // A window that had nothing stored now has a folder, which shows that saving as text
        // stored a draft too.
        QCOMPARE(f->GetFolderID(), m_drafts);
        QVERIFY(record(m_drafts, f->GetMessageID()));
        // Cancelled: nothing is stored or written.
        FileDialogScript::Push(QStringList{});
        const MessageID id = f->GetMessageID();
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_FILE_SAVE_AS));
        // The empty list stands for a cancelled dialog. An unchanged id shows that the message was
        // not stored again under another one.
        QCOMPARE(f->GetMessageID(), id);
    }

    void printStoresFirst()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        type(f, "ann@example.org", "Printed", "On paper.");
        // This counter runs over the whole program, so the case compares the difference and not
        // the number.
        const int before = DialogScript::TimesAsked(QStringLiteral("SimplePrintDialog"));
        DialogScript::Push(QStringLiteral("SimplePrintDialog"), QDialog::Rejected);
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_FILE_PRINT));
        QCOMPARE(DialogScript::TimesAsked(QStringLiteral("SimplePrintDialog")), before + 1);
        QCOMPARE(f->GetFolderID(), m_drafts);
        // The dialog was rejected and nothing printed, yet the body is stored. The store therefore
        // does not depend on how the dialog ends.
        QCOMPARE(body(m_drafts, f->GetMessageID()), QStringLiteral("On paper."));
    }

    // ---- Nothing typed is lost ----

    void aRefusedStoreLosesNothing()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        type(f, "ann@example.org", "Precious", "Hours of work.");
        // An attachment that vanished before the store makes the engine refuse it.
        const QString gone = file("gone.txt", "soon gone");
        // The file has to exist when it is added and is removed afterwards, so that the trouble
        // first shows when the message is stored.
        f->GetAttachCtrl()->List()->AddFile(gone);
        QVERIFY(QFile::remove(gone));
        const std::size_t drafts = messagesIn(m_drafts).size(), outbox = messagesIn(m_outbox).size();
        const QString saveFailed =
            "This message could not be saved to your Drafts folder.  Nothing you wrote is "
            "lost: the window stays open, so you can try again.";

        MessageBoxScript::Push(IDOK);
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_FILE_SAVE));
        QCOMPARE(asked(), QStringList{saveFailed});
        // The autosave fails quietly and tries again next time.
        f->OnAutosave();
        // No answer was queued for the autosave, and the count is still the one box from the
        // command before it.
        QCOMPARE(asked().size(), 1);
        MessageBoxScript::ClearAsked();

        // Yes at the close question: the store fails, the window stays.
        MessageBoxScript::Push(IDYES);
        MessageBoxScript::Push(IDOK);
        // Yes is an answer to close, but a failed store overrides it. Two answers were needed: Yes
        // for the question and OK for the failure.
        QVERIFY(!closeWindow(f));
        QCOMPARE(asked(), (QStringList{"Do you want to save your changes to this message before closing it?",
                                       saveFailed}));
        MessageBoxScript::ClearAsked();

        // Send: the Outbox refuses it, the window stays with its content and can send again.
        MessageBoxScript::Push(IDOK);
        // The one box is the failure. The offline notice does not appear, because nothing has
        // reached the Outbox for it to speak of.
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_MESSAGE_SEND));
        QCOMPARE(asked(),
                 QStringList{"This message could not be put in your Outbox.  Nothing you wrote is lost: the "
                             "window stays open, so you can try again."});
        QCoreApplication::sendPostedEvents();
        QVERIFY(!f->IsDestroyed() && !f->IsSent());
        // After a refused save, autosave, close and send, neither folder may hold a partly stored
        // message.
        QCOMPARE(messagesIn(m_drafts).size(), drafts);
        QCOMPARE(messagesIn(m_outbox).size(), outbox);
        QCOMPARE(f->GetBody()->GetText(), QStringLiteral("Hours of work."));
        QCOMPARE(f->GetHeader()->GetSubject(), QStringLiteral("Precious"));

        // Once the attachment is gone from the strip, the same window stores.
        f->GetAttachCtrl()->List()->RemoveAll();
        // Nothing else was changed in the window, so this shows that the failures left it able to
        // store.
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_FILE_SAVE));
        QCOMPARE(messagesIn(m_drafts).size(), drafts + 1);
        QCOMPARE(body(m_drafts, f->GetMessageID()), QStringLiteral("Hours of work."));
    }

    void aDraftDeletedBehindTheWindowIsStoredAnew()
    {
        CMailWriteFrame* f = reply(addInbox("Deleted elsewhere"));
        QVERIFY(f);
        const MessageID id = f->GetMessageID();
        // Removes the draft directly in the store, so the window still holds an id that no longer
        // leads to a message.
        QVERIFY(GetMessageMgr()->PermanentlyDeleteMessage(m_drafts, id));
        f->GetBody()->SetText("Still here.");
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_FILE_SAVE));
        QVERIFY(asked().isEmpty());
        // The old id cannot be replaced any more, so the save makes a new draft and the window
        // takes its id, without troubling the user.
        QVERIFY(f->GetMessageID() != id);
        QCOMPARE(body(m_drafts, f->GetMessageID()), QStringLiteral("Still here."));
    }

    // ---- Window ----

    void theTitleFollowsTheSubject()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        f->GetHeader()->EditCtrl(HR_SUBJECT)->setText("Holiday");
        // Setting the text from code stands in for typing, so the change message is sent by hand.
        // The title is compared right after it, without waiting for events.
        SendWindowMessage(f, WM_MBX_SUBJECT_CHANGED);
        QCOMPARE(f->GetWriteDoc()->GetTitle(), QStringLiteral("Holiday - Mail Message"));
        QCOMPARE(f->GetMdiSubWindow()->windowTitle(), QStringLiteral("Holiday - Mail Message"));
        f->GetHeader()->EditCtrl(HR_SUBJECT)->clear();
        SendWindowMessage(f, WM_MBX_SUBJECT_CHANGED);
        // A cleared subject gives the bare "Mail Message", not the "New Message" a window carries
        // before its subject has been touched.
        QCOMPARE(f->GetWriteDoc()->GetTitle(), QStringLiteral("Mail Message"));
    }

    void toolbarMenuAndBitmaps()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        QStringList seen;
        for (QAction* a : f->GetFrameToolBar()->actions())
            if (!a->isSeparator()) {
                // The id comes from the action's data, so the list below fixes number, label and
                // order together.
                seen << QStringLiteral("%1 %2").arg(a->data().toUInt()).arg(a->text());
                QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
            }
        QCOMPARE(seen,
                 (QStringList{"6581 Send", "6567 Spelling", "6520 Addresses", "6605 Attach", "57607 Print"}));
        QStringList menu;
        // The same commands as on the toolbar, less Print, with a separator written as "-".
        for (QAction* a : f->GetMessageMenu()->actions())
            menu << (a->isSeparator() ? QStringLiteral("-") : QString::number(a->data().toUInt()));
        QCOMPARE(menu, (QStringList{"6581", "-", "6567", "-", "6520", "6605"}));
        QCOMPARE(f->GetMessageMenu()->actions()[0]->statusTip(), QStringLiteral("Send this message."));
        for (std::uint32_t id : {6018u, 6019u, 6015u, 6077u, 6078u, 6074u})
            QCOMPARE(BitmapTable::Size(id), QSize(170, 26));
        for (std::uint32_t id : {6045u, 6044u, 6043u, 6092u, 6091u, 6090u})
            QCOMPARE(BitmapTable::Size(id), QSize(170, 16));
        QVERIFY(!BitmapTable::Load(6018).isNull() && !BitmapTable::Load(6077).isNull());
        // The flag selects the counterpart of a bitmap: 6018 resolves to 6077, which has the same
        // size in the list above.
        QCOMPARE(BitmapTable::ResolveId(6018, true), 6077u);
        // All of these must work even in a window where nothing has been typed yet.
        for (std::uint32_t id : {6581u, 6567u, 6520u, 6605u, 57603u, 57604u, 57607u})
            QVERIFY(f->IsCommandEnabled(id));
    }

    void toggleAddressesAndTheNextWindowStartsAsLeft()
    {
        // Written before the window opens, since the window takes its starting state from the
        // profile.
        CProfileReg(CProfileReg::GetDefaultProfileName())
            .WriteProfileInt("MailDoc", "MailWrite_ShowAddresses", 0);
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        QVERIFY(!f->GetHeader()->IsPaneShown() && !f->IsCommandChecked(CMailWriteFrame::ID_TOGGLE_ADDRESSES));
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_TOGGLE_ADDRESSES));
        QVERIFY(f->GetHeader()->IsPaneShown() && f->IsCommandChecked(CMailWriteFrame::ID_TOGGLE_ADDRESSES));
        // The check mark is brought up to date when the menu is about to show. The menu is not
        // opened here, so the signal is emitted by hand.
        emit f->GetMessageMenu()->aboutToShow();
        // Index 4 is Addresses, as separators count too: 6581, separator, 6567, separator, 6520.
        QVERIFY(f->GetMessageMenu()->actions()[4]->isChecked());
        QVERIFY(closeWindow(f));
        // The default is the opposite of the expected value, here 0 for 1 and further down 1 for
        // 0, so a setting that was not written fails the test.
        QCOMPARE(CProfileReg(CProfileReg::GetDefaultProfileName())
                     .GetProfileInt("MailDoc", "MailWrite_ShowAddresses", 0),
                 1);
        CMailWriteFrame* g = emptyWindow();
        QVERIFY(g && g->GetHeader()->IsPaneShown());
        QVERIFY(g->OnCommand(CMailWriteFrame::ID_TOGGLE_ADDRESSES));
        QVERIFY(!g->GetHeader()->IsPaneShown());
        QVERIFY(closeWindow(g));
        QCOMPARE(CProfileReg(CProfileReg::GetDefaultProfileName())
                     .GetProfileInt("MailDoc", "MailWrite_ShowAddresses", 1),
                 0);
        // Leaves the address pane switched on for the windows of the following cases.
        CProfileReg(CProfileReg::GetDefaultProfileName())
            .WriteProfileInt("MailDoc", "MailWrite_ShowAddresses", 1);
    }

    void droppedFilesShowTheStripAndTheLastRemovalHidesIt()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        QVERIFY(!f->AttachmentsShown());
        QStringList files{file("one.txt", "1"), file("two.txt", "2")};
        // lParam carries the address of a list on the test's stack, so the message is sent and not
        // posted: it is handled before the list goes.
        SendWindowMessage(f, WM_MBX_WRITE_DROPFILES, 0, reinterpret_cast<std::intptr_t>(&files));
        QVERIFY(f->AttachmentsShown());
        CAttachListCtrl* list = f->GetAttachCtrl()->List();
        QCOMPARE(list->GetCount(), 2);
        // A folder is refused when it is dropped, not only when the message is sent.
        MessageBoxScript::ClearAsked();
        MessageBoxScript::Push(IDOK);
        QStringList folder{m_files.path()};
        SendWindowMessage(f, WM_MBX_WRITE_DROPFILES, 0, reinterpret_cast<std::intptr_t>(&folder));
        // The count stays at two and one box tells the user, so the folder was turned away at the
        // drop.
        QCOMPARE(list->GetCount(), 2);
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), std::size_t(1));
        list->selectAll();
        list->RemoveSelected();
        QCOMPARE(list->GetCount(), 0);
        // The strip hides once events have run, so its state is waited for, while the count is
        // right at once.
        QTRY_VERIFY(!f->AttachmentsShown());
        // Attach File: the chosen file joins the list and the strip shows again.
        FileDialogScript::Push(QStringList{file("three.txt", "3")});
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_ATTACH_FILE));
        QCOMPARE(list->GetCount(), 1);
        QVERIFY(f->AttachmentsShown());
    }

    void dropsOnTheBody()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        // In a scrolling text widget the drag and drop events arrive at the viewport, not at the
        // editor itself.
        QWidget* target = f->GetBody()->viewport();
        const QPoint at = target->rect().center();
        // Sends an enter and then a drop, as a real drag does. It returns the action that the
        // enter settled on and whether the drop was accepted. Both move and copy are offered, so
        // the choice is the editor's.
        auto drop = [&](const QMimeData& data, Qt::KeyboardModifiers mods) {
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
            QCoreApplication::sendEvent(target, &enter);
            QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
            QCoreApplication::sendEvent(target, &dropped);
            return std::make_pair(enter.dropAction(), dropped.isAccepted());
        };
        // A file from the shell becomes an attachment, and the strip shows.
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(file("dropped.txt", "dropped"))});
        QCOMPARE(drop(files, Qt::NoModifier).first, Qt::CopyAction);
        QCOMPARE(f->GetAttachCtrl()->List()->GetCount(), 1);
        QVERIFY(f->AttachmentsShown());
        // The path or url of the file must not end up as text in the body as well.
        QVERIFY(f->GetBody()->GetText().isEmpty());
        // Messages dragged from the list are taken (move, or copy with Ctrl) and change nothing.
        QMimeData messages;
        messages.setData("DRAGFORMAT_MAIL_MESSAGES_FROM_MAILSTORE", "x");
        QCOMPARE(drop(messages, Qt::NoModifier).first, Qt::MoveAction);
        QCOMPARE(drop(messages, Qt::ControlModifier).first, Qt::CopyAction);
        // Still the one file from before: the messages were neither attached nor typed into the
        // body.
        QCOMPARE(f->GetAttachCtrl()->List()->GetCount(), 1);
        QVERIFY(f->GetBody()->GetText().isEmpty());
    }

    void theFocusComesBackWhereTheUserLeftIt()
    {
        CMailWriteFrame* a = emptyWindow();
        CMailWriteFrame* b = emptyWindow();
        QVERIFY(a && b);
        QMdiArea* area = m_host->MainWnd()->GetMdiArea();
        // Focus lives in the active window; a dialog closed by an earlier case may have left none.
        m_host->MainWnd()->activateWindow();
        // Widgets in an inactive window do not get the keyboard focus, so the waits below would
        // run out.
        QVERIFY(QTest::qWaitForWindowActive(m_host->MainWnd()));
        area->setActiveSubWindow(a->GetMdiSubWindow());
        a->GetHeader()->EditCtrl(HR_SUBJECT)->setFocus();
        QTRY_VERIFY(a->GetHeader()->EditCtrl(HR_SUBJECT)->hasFocus());
        area->setActiveSubWindow(b->GetMdiSubWindow());
        b->GetBody()->setFocus();
        QTRY_VERIFY(b->GetBody()->hasFocus());
        area->setActiveSubWindow(a->GetMdiSubWindow());
        // Nobody has set the focus in the first window again. Activating it has to bring back the
        // subject field rather than the To field, where a new window starts.
        QTRY_VERIFY(a->GetHeader()->EditCtrl(HR_SUBJECT)->hasFocus());
    }

    void focusMovesBetweenBodyAndHeader()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        f->ActivateFrame();
        // Posted, so it is handled after the messages that opening and activating may have queued.
        // The wait below runs the loop.
        PostWindowMessage(f, WM_MBX_FOCUS_BODY);
        QTRY_VERIFY(f->GetBody()->hasFocus());
        QTest::keyClick(f->GetBody(), Qt::Key_Backtab, Qt::ShiftModifier);
        // The subject is the last header row before the body, so going backwards ends there and
        // not in To.
        QTRY_VERIFY(f->GetHeader()->EditCtrl(HR_SUBJECT)->hasFocus());
        // Tab in the body is typed.
        f->GetBody()->setFocus();
        QTest::keyClick(f->GetBody(), Qt::Key_Tab);
        QCOMPARE(f->GetBody()->GetText(), QStringLiteral("\t"));
    }

    void editCommandsGoWhereTheFocusIs()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        f->ActivateFrame();
        f->GetHeader()->AddToText("ann@example.org");
        f->GetBody()->SetText("body words");
        CAddressRichEditCtrl* to = f->GetHeader()->AddressCtrl(HR_TO);
        to->setFocus();
        QTRY_VERIFY(to->hasFocus());
        to->selectAll();
        QVERIFY(f->IsCommandEnabled(CMailWriteFrame::ID_EDIT_COPY));
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_EDIT_COPY));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ann@example.org"));
        f->GetBody()->setFocus();
        QTRY_VERIFY(f->GetBody()->hasFocus());
        // The To field was fully selected and copied from just before. Copy is off now because the
        // focused body has no selection, so the command looks at the focus alone.
        QVERIFY(!f->IsCommandEnabled(CMailWriteFrame::ID_EDIT_COPY));
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_EDIT_SELECT_ALL));
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_EDIT_COPY));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("body words"));
    }

    // Asked for by command, a clean text is answered with a notice. The same check before sending
    // says nothing when it finds nothing.
    void checkSpellingWithNothingFoundSaysSo()
    {
        CMailWriteFrame* f = emptyWindow();
        QVERIFY(f);
        f->GetBody()->SetText("Fine words");
        MessageBoxScript::Push(IDOK);
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_CHECK_SPELLING));
        QCOMPARE(asked(), QStringList{"No spelling problems were found in your message."});
        QCOMPARE(MessageBoxScript::AskedQuestions()[0].type, MB_OK | MB_ICONINFORMATION);
    }

    void screenshot()
    {
        CMailWriteFrame* f = reply(addInbox("Quarterly figures"));
        QVERIFY(f);
        f->GetHeader()->AddCcText("dave@example.org");
        QStringList files{file("figures.pdf", QByteArray(4000, 'x'))};
        SendWindowMessage(f, WM_MBX_WRITE_DROPFILES, 0, reinterpret_cast<std::intptr_t>(&files));
        // A fixed size keeps the picture's dimensions the same from run to run.
        f->GetMdiSubWindow()->resize(760, 560);
        // The picture is taken only once the strip is visible, so that it shows the attachment.
        QTRY_VERIFY(f->AttachmentsShown());
        QVERIFY(Screenshots::Keep(*f->GetMdiSubWindow(), QStringLiteral("write-window.png")));
    }
};

QTEST_MAIN(TestWriteWindow)
#include "tst_write_window.moc"
