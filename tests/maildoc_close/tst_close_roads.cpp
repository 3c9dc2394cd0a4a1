// The roads out of a mail session as a user takes them: the host's File menu (Exit, Switch
// Profile), its toolbar commands and the component's exports, with the real host window, real
// mail windows and a real profile. Questions are answered on the real message boxes and dialogs
// as they open, or from the message-box script where only the answer matters.

#include "../maildoc_read/ReadTestUtil.h"
#include "ModalTestHelpers.h"
#include "OutboxMail.h"
#include "config/SuitePaths.h"
#include "host/src/CHostMainWnd.h"
#include "host/src/CHostShell.h"
#include "host/src/CHostToolBar.h"
#include "host/src/HostStrings.h"
#include "host/src/MailDocApi.h"
#include "host/src/Screenshot.h"
#include "maildoc/display/CPreviewPaneHeaderBar.h"
#include "maildoc/frames/CAttachCtrl.h"
#include "maildoc/frames/CAttachListCtrl.h"
#include "maildoc/frames/CMailHeader.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/mailbox/CMailboxFrame.h"
#include "maildoc/messagelist/CMessageListCtrl.h"
#include "maildoc/messagelist/CMessageListView.h"
#include "maildoc/write/CMailBodyRichEditCtrl.h"
#include "maildoc/write/CMailWriteFrame.h"
#include "maileng/CMailCommunicator.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTcpServer>
#include <chrono>
#include <functional>

using namespace ReadTest;

namespace {

TMailDocApi linkedApi()
{
    TMailDocApi a;
#define MB_LINK(name) a.name = &::name;
    MB_LINK(InitializeDocComponent)
    MB_LINK(LoadDocTemplate)
    MB_LINK(ShutdownDocComponent)
    MB_LINK(GetMainToolBarInfo)
    MB_LINK(ModifyStaticMenu)
    MB_LINK(RegisterDocComponent)
    MB_LINK(UnRegisterDocComponent)
    MB_LINK(ProcessCommandID)
    MB_LINK(UpdateCommandUIComponent)
    MB_LINK(ProcessCommandLineArgument)
    MB_LINK(HandleDDECommand)
    MB_LINK(OpenMailDocument)
    MB_LINK(SetDefaultMail)
    MB_LINK(CanExitApplication)
    MB_LINK(CanChangeProfile)
    MB_LINK(LoadNewProfile)
    MB_LINK(CanDisconnectFromNetwork)
    MB_LINK(StopCurrentNetActivity)
    MB_LINK(ConnectionEstablished)
    MB_LINK(ConnectionVerified)
    MB_LINK(ConnectionTerminated)
    MB_LINK(NotifyCfgChange)
#undef MB_LINK
    return a;
}

QString text(std::uint32_t id)
{
    return CStringTable::Load(id);
}

std::vector<CBaseDocument*> documents(std::uint32_t templateId)
{
    CBaseMultiDocTemplate* t = CBaseMultiDocTemplate::GetDocTemplate(templateId);
    return t ? t->GetDocuments() : std::vector<CBaseDocument*>{};
}

CMailboxFrame* mailbox()
{
    const auto docs = documents(600);
    return docs.empty() ? nullptr : qobject_cast<CMailboxFrame*>(docs.front()->GetFirstFrame());
}

QList<CMailWriteFrame*> writeFrames()
{
    QList<CMailWriteFrame*> out;
    for (CBaseDocument* d : documents(604))
        if (auto* f = qobject_cast<CMailWriteFrame*>(d->GetFirstFrame()))
            out << f;
    return out;
}

QAction* commandAction(QWidget* w, std::uint32_t id)
{
    for (QAction* a : w->findChildren<QAction*>())
        if (a->data().toUInt() == id)
            return a;
    return nullptr;
}

// What a modal window said and what was around it when it opened.
struct TAsked
{
    QString what;
    bool mainShown = false;
    bool waitCursor = false;
};

// Answers the modal windows in the order they open, one act each, and notes each as it opens.
// With MB_CLOSE_SHOTS naming a folder, each is also photographed with the main window behind it.
class CModalAnswers : public QObject
{
public:
    using Act = std::function<void(QWidget*)>;
    CModalAnswers(QWidget* main, QList<Act> acts, QString shotName = {})
        : m_main(main), m_acts(std::move(acts)), m_shotName(std::move(shotName))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    QList<TAsked> asked;
    int Left() const { return int(m_acts.size()); }

    static Act Click(QMessageBox::StandardButton button)
    {
        return [button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY2(box, qPrintable(w->metaObject()->className()));
            box->button(button)->click();
        };
    }
    static Act Reject()
    {
        return [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); };
    }

private:
    void Poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == m_last)
            return;
        m_last = w;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        auto* box = qobject_cast<QMessageBox*>(w);
        asked.append({box ? box->text() : QString::fromLatin1(w->metaObject()->className()),
                      m_main && m_main->isVisible(), cursor && cursor->shape() == Qt::WaitCursor});
        Photograph();
        if (m_acts.isEmpty()) {
            // Not expected: noted above, and closed so the test goes on to say so.
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        m_acts.takeFirst()(w);
    }
    void Photograph()
    {
        const QString dir = qEnvironmentVariable("MB_CLOSE_SHOTS");
        if (dir.isEmpty() || m_shotName.isEmpty())
            return;
        // Let the window manager-less screen paint the new window first.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QImage shot = QGuiApplication::platformName() == QLatin1String("xcb")
                                ? QGuiApplication::primaryScreen()->grabWindow(0).toImage()
                                : GrabWithDialogs(m_main);
        shot.save(QStringLiteral("%1/%2-%3.png").arg(dir, m_shotName).arg(++m_shots));
    }

    QPointer<QWidget> m_main;
    QList<Act> m_acts;
    QString m_shotName;
    QPointer<QWidget> m_last;
    QTimer m_timer;
    int m_shots = 0;
};

QStringList whats(const QList<TAsked>& asked)
{
    QStringList out;
    for (const TAsked& a : asked)
        out << a.what;
    return out;
}

MailDate daysAgo(int days)
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() - MailDate(days) * 86400;
}
} // namespace

class TestCloseRoads : public QObject
{
    Q_OBJECT
    std::unique_ptr<CHostShell> m_shell;
    // Each test signs on with fresh profiles of its own.
    int m_run = 0;
    QString kProfile, kOther;
    QTcpServer m_closedPort;
    int m_smtpPort = 0;

    CHostMainWnd* wnd() const { return m_shell->MainWnd(); }
    FolderID folder(EFolderKind kind) const
    {
        CMailFolderTree* t = GetMailFolderTree();
        switch (kind) {
        case FK_INBOX:
            return t->GetInboxFolderID();
        case FK_TRASH:
            return t->GetTrashFolderID();
        case FK_DRAFTS:
            return t->GetDraftsFolderID();
        case FK_OUTBOX:
            return t->GetOutboxFolderID();
        default:
            return INVALID_FOLDER_ID;
        }
    }

    // The host starts the component on the profile; configure sets the profile's mail settings.
    void start(const std::function<void(CMail&)>& configure = {})
    {
        ++m_run;
        kProfile = QStringLiteral("closing%1").arg(m_run);
        kOther = QStringLiteral("other%1").arg(m_run);
        for (const QString& p : {kProfile, kOther}) {
            QVERIFY(SuitePaths::MakeDirs(SuitePaths::ProfileConfigDir(p.toStdString())));
            CMail mail;
            mail.SetCheckDefaultMailClient(false);
            mail.SetOfferAccountSetup(false);
            mail.SetName("me@example.org");
            mail.SetSpellCheck(false);
            if (configure && p == kProfile)
                configure(mail);
            QVERIFY(mail.Save(p.toStdString()));
        }
        THostOptions o;
        o.profile = kProfile;
        m_shell = std::make_unique<CHostShell>(o);
        QVERIFY(m_shell->StartWith(linkedApi()));
        QVERIFY(GetMessageMgr());
        wnd()->resize(1000, 720);
        QVERIFY(QTest::qWaitForWindowExposed(wnd()));
    }
    // The Outbox question needs mail to send and a way to send it: an SMTP server nobody answers on.
    void configureSending(CMail& mail) const
    {
        CMailServer smtp(ROLE_OUTGOING_SMTP);
        smtp.SetAccountName("smtp");
        smtp.SetIncomingServer("127.0.0.1");
        smtp.SetPortNumber(m_smtpPort);
        smtp.SetSecurity(SEC_NONE);
        smtp.SetUseAuthentication(false);
        mail.SetOutgoingServer(smtp);
    }
    // Everything the exit and profile-change roads can ask about: mail in the Outbox that could be
    // sent, mail in the Trash (with emptying it on close switched on), a write window with text.
    void startWithEverythingToAsk()
    {
        start([this](CMail& m) {
            m.SetEmptyTrash(true);
            configureSending(m);
        });
        QVERIFY(QueueOutboxMessage());
        QTRY_VERIFY(GetMailCommunicator()->CanSendNow());
        addMessage(folder(FK_TRASH), messageSource("Old news", "Alice <a@example.org>", {}));
        openMailbox();
        QVERIFY(newMessage(QStringLiteral("Dear Ann")));
    }

    void press(std::uint32_t command)
    {
        QAction* button = wnd()->ToolBar()->ButtonFor(command);
        QVERIFY(button && button->isEnabled());
        button->trigger();
    }
    // The host's MailBox command (its toolbar shows the button for 601 or 602 by the unread count).
    void openMailbox()
    {
        QCOMPARE(m_shell->Api().ProcessCommandID(602), 1);
        QTRY_VERIFY(mailbox());
    }
    CMailWriteFrame* newMessage(const QString& body)
    {
        const int before = int(writeFrames().size());
        press(605);
        if (writeFrames().size() != before + 1)
            return nullptr;
        CMailWriteFrame* frame = writeFrames().last();
        QTest::keyClicks(frame->GetBody(), body);
        return frame;
    }
    QAction* fileMenuAction(const std::function<bool(QAction*)>& which) const
    {
        for (QAction* a : wnd()->Menu(HostStr::FileMenu)->actions())
            if (which(a))
                return a;
        return nullptr;
    }
    void chooseExit()
    {
        fileMenuAction([](QAction* a) { return a->text() == CStringTable::Load(HostStr::Exit); })->trigger();
    }
    void chooseSwitchProfile()
    {
        fileMenuAction([](QAction* a) { return a->data().toUInt() == HostCmd::SwitchProfile; })->trigger();
    }
    // The host's own dialog, driven as a user would: the other profile typed in, OK.
    static CModalAnswers::Act pickProfile(const QString& name)
    {
        return [name](QWidget* w) {
            auto* dlg = qobject_cast<QDialog*>(w);
            QComboBox* combo = w->findChild<QComboBox*>();
            QVERIFY(dlg && combo);
            combo->setCurrentText(name);
            dlg->accept();
        };
    }
    int messageRow(CMessageListCtrl* list, int row) const
    {
        return list->visualRect(list->model()->index(row, 0)).center().y();
    }
    CMessageListCtrl* listCtrl() const
    {
        auto* view = qobject_cast<CMessageListView*>(mailbox()->GetMessageListView()->GetWidget());
        return view ? view->GetListCtrl() : nullptr;
    }
    void clickRow(int row)
    {
        CMessageListCtrl* list = listCtrl();
        QVERIFY(list);
        QTRY_VERIFY(list->model()->rowCount() > row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, messageRow(list, row)));
    }

private slots:
    void initTestCase()
    {
        qputenv("VANTORIC_NETWORK", "up");
        SetVTipsEnabled(false);
        m_closedPort.listen(QHostAddress::LocalHost, 0);
        m_smtpPort = m_closedPort.serverPort();
        m_closedPort.close();
    }
    void cleanup()
    {
        // A test that failed half-way may leave windows that still ask: refused, not waited for.
        const CModalAnswers refuseAll(nullptr, {});
        if (m_shell)
            m_shell->Shutdown();
        m_shell.reset();
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
    }

    // Emptying the Trash runs on the engine's worker while the Inbox is cleaned at once: the
    // cleaned mail must land in the Trash after it was emptied, not be destroyed with it.
    void closingCleansReadMailIntoTheEmptiedTrash_data()
    {
        QTest::addColumn<bool>("byExit");
        QTest::newRow("mailbox window closed") << false;
        QTest::newRow("exit from the File menu") << true;
    }
    void closingCleansReadMailIntoTheEmptiedTrash()
    {
        QFETCH(bool, byExit);
        start([](CMail& m) {
            m.SetEmptyTrash(true);
            m.SetRemoveReadMail(true);
            m.SetRemoveReadMailDays(30);
        });
        const MessageID thrownAway =
            addMessage(folder(FK_TRASH), messageSource("Old news", "Alice <a@example.org>", {}));
        MessageID cleaned = INVALID_MESSAGE_ID;
        QVERIFY(GetMessageMgr()->AddRawMessageToFolder(
            messageSource("Read long ago", "Bob <b@example.org>", {}).toStdString(), folder(FK_INBOX),
            cleaned, daysAgo(60), false));
        QVERIFY(thrownAway != INVALID_MESSAGE_ID && cleaned != INVALID_MESSAGE_ID);
        openMailbox();

        MessageBoxScript::Push(IDYES);
        if (byExit)
            chooseExit();
        else
            mailbox()->GetMdiSubWindow()->close();
        QTRY_VERIFY(!mailbox());
        QCOMPARE(ModalTest::AskedTexts(), QStringList{text(7734)});
        QCOMPARE(wnd()->isVisible(), !byExit);
        GetMessageMgr()->WaitForWorker();
        QVERIFY(GetMessageMgr()->GetMessageIDs(folder(FK_INBOX)).empty());
        QCOMPARE(GetMessageMgr()->GetMessageIDs(folder(FK_TRASH)), std::vector<MessageID>{cleaned});
    }

    // The same order for the folder tree's changes, on the engine as the component opens it: a
    // folder moved into the Trash after emptying it was asked for is not emptied with it.
    void aFolderMovedIntoTheTrashAfterEmptyingItSurvives()
    {
        start();
        addMessage(folder(FK_TRASH), messageSource("Old news", "Alice <a@example.org>", {}));
        const TFolderInfo* made = nullptr;
        QVERIFY(
            GetMailFolderTree()->CreateNewFolder(GetMailFolderTree()->GetRootFolderID(), "Projects", &made));
        const FolderID projects = made->id;
        const MessageID kept = addMessage(projects, messageSource("Plan", "Bob <b@example.org>", {}));
        QVERIFY(GetMessageMgr()->EmptyTrash(nullptr));
        QVERIFY(GetMailFolderTree()->MoveFolder(projects, folder(FK_TRASH)));
        GetMessageMgr()->WaitForWorker();
        QVERIFY(GetMailFolderTree()->IsFolderInside(projects, folder(FK_TRASH)));
        QCOMPARE(GetMessageMgr()->GetMessageIDs(projects), std::vector<MessageID>{kept});
    }

    // A Cancel in one write window refuses the exit or the profile change; the window that
    // answered Yes before it must go on exactly as it was.
    void refusalLeavesEveryWriteWindowWhole_data()
    {
        QTest::addColumn<bool>("byExit");
        QTest::newRow("exit") << true;
        QTest::newRow("profile switch") << false;
    }
    void refusalLeavesEveryWriteWindowWhole()
    {
        QFETCH(bool, byExit);
        start();
        const MessageID original =
            addMessage(folder(FK_INBOX), messageSource("Figures", "Alice <a@example.org>", {}, {3000}));
        MessageID forwardId = INVALID_MESSAGE_ID;
        QVERIFY(GetMessageMgr()->CreateEmptyForwardInFolder(folder(FK_INBOX), original, folder(FK_DRAFTS),
                                                            forwardId));
        QVERIFY(GetMessageFrameMgr().OpenWriteWindow(folder(FK_DRAFTS), forwardId, true, true));
        CMailWriteFrame* forward = writeFrames().value(0);
        QVERIFY(forward);
        QTRY_COMPARE(forward->GetAttachCtrl()->List()->GetCount(), 1);
        CMailWriteFrame* second = newMessage(QStringLiteral("Half a thought"));
        QVERIFY(second);

        QList<CModalAnswers::Act> acts;
        if (!byExit)
            acts << pickProfile(kOther);
        acts << CModalAnswers::Click(QMessageBox::Yes) << CModalAnswers::Click(QMessageBox::Cancel);
        CModalAnswers answers(wnd(), acts);
        if (byExit)
            chooseExit();
        else
            chooseSwitchProfile();
        QCOMPARE(answers.Left(), 0);
        QCOMPARE(whats(answers.asked).mid(byExit ? 0 : 1), QStringList({text(7655), text(7655)}));

        QVERIFY(wnd()->isVisible());
        QCOMPARE(CProfileReg::GetDefaultProfileName(), kProfile);
        for (CMailWriteFrame* f : {forward, second}) {
            QVERIFY(f->AutosaveTimer()->isActive());
            QVERIFY(GetMessageFrameMgr().Frames().contains(f));
        }
        QCOMPARE(forward->GetAttachCtrl()->List()->GetCount(), 1);
        QVERIFY(forward->GetAttachCtrl()->List()->item(0));
        QCOMPARE(second->GetBody()->GetText(), QStringLiteral("Half a thought"));

        // Closing it later still asks: nothing was given up.
        MessageBoxScript::ClearAsked();
        MessageBoxScript::Push(IDCANCEL);
        forward->GetMdiSubWindow()->close();
        QCOMPARE(ModalTest::AskedTexts(), QStringList{text(7655)});
        QCOMPARE(writeFrames().size(), 2);
    }

    // Every question of the exit is asked while the main window is up, in order: the Outbox, the
    // write windows, the Trash; a Cancel at the last one still refuses the exit, and once the user
    // agreed to everything nothing more is asked.
    void exitAsksEverythingWithTheMainWindowShown()
    {
        startWithEverythingToAsk();

        {
            CModalAnswers answers(wnd(),
                                  {CModalAnswers::Click(QMessageBox::No),
                                   CModalAnswers::Click(QMessageBox::Yes),
                                   CModalAnswers::Click(QMessageBox::Cancel)},
                                  QStringLiteral("exit-question"));
            chooseExit();
            QCOMPARE(answers.Left(), 0);
            QCOMPARE(whats(answers.asked), QStringList({text(7668), text(7655), text(7734)}));
            for (const TAsked& a : answers.asked)
                QVERIFY2(a.mainShown, qPrintable(a.what));
        }
        QVERIFY(wnd()->isVisible());
        QVERIFY(mailbox());
        QCOMPARE(writeFrames().size(), 1);
        QVERIFY(!GetMessageMgr()->FolderIsEmpty(folder(FK_TRASH)));

        CModalAnswers answers(wnd(),
                              {CModalAnswers::Click(QMessageBox::No), CModalAnswers::Click(QMessageBox::No),
                               CModalAnswers::Click(QMessageBox::No)});
        chooseExit();
        QCOMPARE(whats(answers.asked), QStringList({text(7668), text(7655), text(7734)}));
        QVERIFY(!wnd()->isVisible());
        QTRY_VERIFY(!mailbox());
        // The host takes the windows down without a question.
        MessageBoxScript::ClearAsked();
        m_shell->Shutdown();
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        QCOMPARE(answers.asked.size(), 3);
    }

    // Once the profile change is agreed, every window of the old profile goes and nothing is asked;
    // until then a Cancel anywhere keeps the old profile with all its windows.
    void profileSwitchAsksFirstThenClosesEveryWindow()
    {
        startWithEverythingToAsk();

        {
            CModalAnswers answers(wnd(), {pickProfile(kOther), CModalAnswers::Click(QMessageBox::No),
                                          CModalAnswers::Click(QMessageBox::No),
                                          CModalAnswers::Click(QMessageBox::Cancel)});
            chooseSwitchProfile();
            QCOMPARE(answers.Left(), 0);
            QCOMPARE(whats(answers.asked).mid(1), QStringList({text(7668), text(7655), text(7734)}));
        }
        QCOMPARE(CProfileReg::GetDefaultProfileName(), kProfile);
        QVERIFY(mailbox());
        QCOMPARE(writeFrames().size(), 1);

        CModalAnswers answers(wnd(), {pickProfile(kOther), CModalAnswers::Click(QMessageBox::No),
                                      CModalAnswers::Click(QMessageBox::Yes),
                                      CModalAnswers::Click(QMessageBox::No)});
        chooseSwitchProfile();
        QCOMPARE(whats(answers.asked).mid(1), QStringList({text(7668), text(7655), text(7734)}));
        QCOMPARE(CProfileReg::GetDefaultProfileName(), kOther);
        QTRY_VERIFY(!mailbox());
        QTRY_VERIFY(writeFrames().isEmpty());
        QTRY_VERIFY(wnd()->GetMdiArea()->subWindowList().isEmpty());
        QVERIFY(wnd()->isVisible());
        // The new profile's mailbox opens on its own, empty Trash.
        openMailbox();
        QVERIFY(GetMessageMgr()->TrashIsEmpty());
        QCOMPARE(answers.asked.size(), 4);
    }

    // With e-mail restricted the host grays the mail commands; no other road may open a window.
    void restrictedEmailOpensNoWindow_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("command 602") << "602";
        QTest::newRow("command 605") << "605";
        QTest::newRow("mailto argument") << "mailto";
        QTest::newRow("DDE open of a mailto link") << "dde";
        QTest::newRow("OpenMailDocument") << "open";
    }
    void restrictedEmailOpensNoWindow()
    {
        QFETCH(QString, road);
        start([](CMail& m) { m.SetRestrictEmail(true); });
        QVERIFY(!wnd()->ToolBar()->ButtonFor(605)->isEnabled());
        const auto drafts = GetMessageMgr()->GetMessageIDs(folder(FK_DRAFTS));
        const TMailDocApi& api = m_shell->Api();
        if (road == QLatin1String("602") || road == QLatin1String("605"))
            QCOMPARE(api.ProcessCommandID(road.toUInt()), 0);
        else if (road == QLatin1String("mailto"))
            api.ProcessCommandLineArgument("mailto:ann@example.org?subject=Hi");
        else if (road == QLatin1String("dde"))
            api.HandleDDECommand("[open(\"mailto:ann@example.org\")]");
        else
            api.OpenMailDocument("ann@example.org", "Hi", "Hello");
        QCoreApplication::processEvents();
        QVERIFY(wnd()->GetMdiArea()->subWindowList().isEmpty());
        QVERIFY(documents(600).empty() && documents(604).empty());
        QCOMPARE(GetMessageMgr()->GetMessageIDs(folder(FK_DRAFTS)), drafts);
    }

    // Send's questions and the spelling dialog are answered with the normal cursor, and the wait
    // cursor is back to none afterwards.
    void noWaitCursorUnderSendsQuestionsAndSpelling()
    {
        start([](CMail& m) { m.SetSpellCheck(true); });
        CMailWriteFrame* frame = newMessage(QStringLiteral("Thiss sentense is misspeled"));
        QVERIFY(frame);
        frame->GetHeader()->AddToText(QStringLiteral("ann@example.org"));
        CModalAnswers answers(wnd(), {CModalAnswers::Click(QMessageBox::Ok), CModalAnswers::Reject(),
                                      CModalAnswers::Click(QMessageBox::No)});
        QAction* send = commandAction(frame, CMailWriteFrame::ID_MESSAGE_SEND);
        QVERIFY(send);
        send->trigger();
        QCOMPARE(answers.Left(), 0);
        QCOMPARE(whats(answers.asked),
                 QStringList({text(7695), QStringLiteral("CSpellCheckDlg"), text(7738)}));
        for (const TAsked& a : answers.asked)
            QVERIFY2(!a.waitCursor, qPrintable(a.what));
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!frame->IsSent());
    }

    // A context menu whose window is closed while it is open: the menu must not be deleted with
    // the window and again by its opener (the address sanitizer run shows the second delete).
    void menuOpenWhileItsWindowCloses_data()
    {
        QTest::addColumn<bool>("attachmentMenu");
        QTest::newRow("message list") << false;
        QTest::newRow("preview attachments") << true;
    }
    void menuOpenWhileItsWindowCloses()
    {
        QFETCH(bool, attachmentMenu);
        start();
        addMessage(folder(FK_INBOX), messageSource("Figures", "Alice <a@example.org>", {}, {100}));
        openMailbox();
        CMessageListCtrl* list = listCtrl();
        QVERIFY(list);
        QTRY_COMPARE(list->model()->rowCount(), 1);

        bool menuSeen = false;
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup)
                return;
            if (mailbox()) {
                menuSeen = true;
                documents(600).front()->OnCloseDocument();
            } else {
                popup->close();
                closer.stop();
            }
        });
        closer.start();
        if (attachmentMenu) {
            clickRow(0);
            CPreviewPaneHeaderBar* header = mailbox()->findChild<CPreviewPaneHeaderBar*>();
            QVERIFY(header);
            QTRY_VERIFY(header->GetAttachmentsButton()->isVisible());
            QTest::mouseClick(header->GetAttachmentsButton(), Qt::LeftButton);
        } else {
            const QPoint at(20, messageRow(list, 0));
            QWidget* view = mailbox()->GetMessageListView()->GetWidget();
            QContextMenuEvent e(QContextMenuEvent::Mouse, list->viewport()->mapTo(view, at),
                                list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view, &e);
        }
        QTRY_VERIFY(!closer.isActive());
        QVERIFY(menuSeen);
        QVERIFY(!mailbox());
        QVERIFY(!QApplication::activePopupWidget());
    }

    // A delay read from the profile is turned into milliseconds: a value beyond the settings
    // dialog's limit is read as the limit instead of overflowing.
    void markAsReadDelayIsClampedWhenRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("in range") << "90" << 90000;
        QTest::newRow("the limit") << "3600" << 3600000;
        QTest::newRow("just past it") << "3601" << 3600000;
        QTest::newRow("largest int") << "2147483647" << 3600000;
    }
    void markAsReadDelayIsClampedWhenRead()
    {
        QFETCH(QString, stored);
        QFETCH(int, intervalMs);
        start([](CMail& m) { m.SetMarkAsRead(true); });
        // As a hand-edited file has it.
        const QString path = QString::fromStdString(SuitePaths::ProfileConfigDir(kProfile.toStdString())) +
                             QStringLiteral("/mail.conf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString conf = QString::fromUtf8(f.readAll());
        f.close();
        const QRegularExpression line(QStringLiteral("^markAsReadSeconds\\s*=.*$"),
                                      QRegularExpression::MultilineOption);
        QVERIFY(conf.contains(line));
        conf.replace(line, QStringLiteral("markAsReadSeconds=") + stored);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conf.toUtf8());
        f.close();
        m_shell->Api().NotifyCfgChange();

        addMessage(folder(FK_INBOX), messageSource("Unread", "Alice <a@example.org>", {}));
        openMailbox();
        clickRow(0);
        QTimer* timer = mailbox()->findChild<QTimer*>(QStringLiteral("667"));
        QVERIFY(timer);
        QTRY_VERIFY(timer->isActive());
        QCOMPARE(timer->interval(), intervalMs);
    }
};

QTEST_MAIN(TestCloseRoads)
#include "tst_close_roads.moc"
