// The host around the real libMailDoc.so: loading and resolving it, the toolbar and menu entries
// it contributes, its messages to the main window, and settings and sign-on reaching it.

#include "config/CMail.h"
#include "config/SuitePaths.h"
#include "host/src/CComponentLibrary.h"
#include "host/src/CHostMainWnd.h"
#include "host/src/CHostShell.h"
#include "host/src/CHostToolBar.h"
#include "host/src/HostStrings.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/DialogScript.h"
#include "suite/SuiteState.h"
#include "suite/VMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace {
const QString kComponentDir = QStringLiteral(MB_BINARY_DIR "/lib");

// Searches this menu's own entries by the id kept in their data, without going into submenus, and
// returns the first match. A null menu gives null, so a missing menu shows up as a failed check in
// the caller and not as a crash.
QAction* actionFor(QMenu* menu, uint id)
{
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toUInt() == id)
            return a;
    return nullptr;
}

// Plays a window that sends the host a request, and keeps the number and first parameter of each
// message it gets back. It is a QObject as well because the host is handed the address of its
// QObject part.
class Receiver : public QObject, public IMessageReceiver
{
public:
    QList<std::pair<std::uint32_t, std::uintptr_t>> got;
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t w, std::intptr_t) override
    {
        got.append({msg, w});
        return 0;
    }
};
} // namespace

// One shell serves the whole class: startsTheRealComponent() creates it, and the tests after it
// use it in order. Their check of m_shell stops a test that is run by name without that one. A
// test that changes settings or sign-on puts them back for the next.
class TestHostComponent : public QObject
{
    Q_OBJECT

    std::unique_ptr<CHostShell> m_shell;
    QString m_user;

    // Valid only while m_shell is set, hence the check at the start of the tests that use it.
    CHostMainWnd* wnd() { return m_shell->MainWnd(); }

private slots:
    void initTestCase()
    {
        // Set before the shell exists. connectRequestAnswered() later expects the answer for an
        // established connection.
        qputenv("VANTORIC_NETWORK", "up");
        m_user = QString::fromStdString(SuitePaths::UserName());
        // The offer to become the default mail program is a dialog of its own: not today.
        QVERIFY(SuitePaths::MakeDirs(SuitePaths::ProfileConfigDir(m_user.toStdString())));
        // Saved under the user's own name, which is the profile the shell signs on with, so the
        // settings are in place before it starts. Either question would open a dialog that no test
        // answers.
        CMail mail;
        mail.SetCheckDefaultMailClient(false);
        mail.SetOfferAccountSetup(false);
        QVERIFY(mail.Save(m_user.toStdString()));
    }

    void loadFailuresAreReported_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QStringList>("mentions");
        QTest::addColumn<QString>("notMentioned");
        QTest::newRow("no library there")
            << QStringLiteral("/nonexistent/lib")
            << QStringList{"/nonexistent/lib/libMailDoc.so", "no such file"} << "";
        // The library in this folder has two of the entry points. The message has to name ones
        // that are absent and leave out InitializeDocComponent, which is there.
        QTest::newRow("entry points missing")
            << QStringLiteral(MB_FAKE_COMPONENT_DIR)
            << QStringList{"missing entry points", "GetMainToolBarInfo", "NotifyCfgChange"}
            << "InitializeDocComponent";
    }
    void loadFailuresAreReported()
    {
        QFETCH(QString, dir);
        QFETCH(QStringList, mentions);
        QFETCH(QString, notMentioned);
        CComponentLibrary lib;
        QVERIFY(!lib.Load(dir));
        QVERIFY(!lib.IsLoaded());
        for (const QString& m : mentions)
            QVERIFY2(lib.ErrorString().contains(m), qPrintable(lib.ErrorString()));
        // An empty text is contained in every string, so a row that excludes nothing skips this
        // check.
        if (!notMentioned.isEmpty())
            QVERIFY2(!lib.ErrorString().contains(notMentioned), qPrintable(lib.ErrorString()));
    }

    void startsTheRealComponent()
    {
        THostOptions o;
        o.componentDir = kComponentDir;
        m_shell = std::make_unique<CHostShell>(o);
        QVERIFY2(m_shell->Start(), qPrintable(m_shell->ErrorString()));
        QVERIFY(m_shell->Api().IsComplete());
        // The same number of entry points that the fake component fills in. Adding one to the
        // interface means changing this count too.
        QCOMPARE(MailDocExportNames().size(), 22);
        // Starting the shell also signs the user on, and the later tests depend on that.
        QCOMPARE(CProfileReg::GetDefaultProfileName(), m_user);
        QCOMPARE(m_shell->App().GetTemplates().size(), size_t(3));
    }

    void toolbarComesFromTheComponent()
    {
        QVERIFY(m_shell);
        CHostToolBar* bar = wnd()->ToolBar();
        // 601 and 602 take turns in the same role: with unread mail the first is shown, otherwise
        // the second.
        QAction* unread = bar->ButtonFor(601);
        QAction* none = bar->ButtonFor(602);
        QAction* write = bar->ButtonFor(605);
        QVERIFY(unread && none && write);
        // A new profile's Inbox is empty.
        QVERIFY(!unread->isVisible());
        QVERIFY(none->isVisible());
        QVERIFY(write->isVisible());
        QCOMPARE(none->text(), QStringLiteral("MailBox"));
        QCOMPARE(write->text(), QStringLiteral("Write Mail"));
        // Asks for the picture at the large button size, so an icon without image data is caught
        // as well as a missing button.
        QVERIFY(!write->icon().pixmap(QSize(34, 26)).isNull());
        QCOMPARE(bar->LargeSize(), QSize(34, 26));
        QCOMPARE(bar->SmallSize(), QSize(34, 16));
    }

    void menusGetTheComponentEntries()
    {
        QVERIFY(m_shell);
        QMenu* file = wnd()->Menu(HostStr::FileMenu);
        QAction* inNew = actionFor(wnd()->Menu(HostStr::NewMenu), 605);
        QVERIFY(file && inNew);
        QCOMPARE(inNew->text(), CStringTable::Load(HostStr::WriteMail));
        QMenu* tools = wnd()->Menu(HostStr::ToolsMenu);
        QAction* mailbox = actionFor(tools, 600);
        QAction* write = actionFor(tools, 605);
        QVERIFY(mailbox && write);
        QCOMPARE(mailbox->text(), CStringTable::Load(HostStr::MailBox));
        // Both entries were found in this same menu, so neither index is -1 and the comparison
        // really is about their order.
        QVERIFY(tools->actions().indexOf(mailbox) < tools->actions().indexOf(write));
    }

    void standardFileAndEditEntriesServeTheActiveWindow()
    {
        QVERIFY(m_shell);
        struct TEntry
        {
            std::uint32_t menu, text, id;
            QKeySequence::StandardKey key;
        };
        // Pairs each menu with the entry's text, command id and platform shortcut. The list is
        // used again at the end to check that all five are turned off.
        const TEntry entries[] = {{HostStr::FileMenu, HostStr::SaveAs, 57604, QKeySequence::SaveAs},
                                  {HostStr::EditMenu, HostStr::Cut, 57635, QKeySequence::Cut},
                                  {HostStr::EditMenu, HostStr::Copy, 57634, QKeySequence::Copy},
                                  {HostStr::EditMenu, HostStr::Paste, 57637, QKeySequence::Paste},
                                  {HostStr::EditMenu, HostStr::SelectAll, 57642, QKeySequence::SelectAll}};
        for (const TEntry& e : entries) {
            QAction* a = actionFor(wnd()->Menu(e.menu), e.id);
            QVERIFY2(a, qPrintable(QString::number(e.id)));
            QCOMPARE(a->text(), CStringTable::Load(e.text));
            QCOMPARE(a->shortcut(), QKeySequence(e.key));
        }
        QVERIFY(!CStringTable::Load(54001).isEmpty());

        // A write window with text in its body: its rules enable the entries, and they act on it.
        wnd()->show();
        // The body can take the keyboard focus only in an active window, and the checks below
        // depend on that focus.
        QVERIFY(QTest::qWaitForWindowActive(wnd()));
        QCOMPARE(m_shell->Api().ProcessCommandID(605), 1);
        // A QPointer turns null when the window is deleted. The closer and the wait after closing
        // both rely on that.
        QPointer<QMdiSubWindow> sub = wnd()->GetMdiArea()->activeSubWindow();
        QVERIFY(sub);
        // However this ends, the window goes without its close question.
        struct TCloser
        {
            // Refers to the pointer itself, so the destructor sees whether the window is already
            // gone. The closer is declared after sub and therefore runs while sub still exists.
            QPointer<QMdiSubWindow>& sub;
            ~TCloser()
            {
                if (!sub)
                    return;
                // Answers the question about unsaved text with No. Clear() then drops the answer
                // if the question was not asked, so it cannot reach a later test.
                MessageBoxScript::Push(IDNO);
                sub->close();
                MessageBoxScript::Clear();
            }
        } closer{sub};
        // Looks for the body by object name first and falls back to the edit field whose controlId
        // is 7038.
        auto* body = sub->widget()->findChild<QTextEdit*>(QStringLiteral("writeBody"));
        if (!body)
            for (QTextEdit* t : sub->widget()->findChildren<QTextEdit*>())
                if (t->property("controlId").toUInt() == 7038)
                    body = t;
        QVERIFY(body);
        body->setPlainText(QStringLiteral("copy me"));
        body->setFocus();
        QTRY_VERIFY(body->hasFocus());
        // Called directly so that the state of the entries is current now, without waiting for the
        // host to refresh them.
        wnd()->UpdateStandardEntries();
        QAction* selectAll = wnd()->StandardEntry(57642);
        QAction* copy = wnd()->StandardEntry(57634);
        QVERIFY(selectAll->isEnabled());
        QVERIFY(!copy->isEnabled()); // nothing selected yet
        selectAll->trigger();
        QCOMPARE(body->textCursor().selectedText(), QStringLiteral("copy me"));
        // There is no refresh call between the trigger and this check, so the entry has to follow
        // the new selection without the test's help.
        QVERIFY(copy->isEnabled());
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("copy me"));
        QVERIFY(wnd()->StandardEntry(57604)->isEnabled());

        // With no window open, nothing answers for them.
        MessageBoxScript::Push(IDNO);
        sub->close();
        // The window may be deleted later than close() returns, so the test waits for the pointer
        // to become null and then for the area to have no active window.
        QTRY_VERIFY(!sub);
        QTRY_VERIFY(!wnd()->GetMdiArea()->activeSubWindow());
        wnd()->UpdateStandardEntries();
        for (const TEntry& e : entries)
            QVERIFY(!wnd()->StandardEntry(e.id)->isEnabled());
    }

    void sandboxToolbarMessage()
    {
        QVERIFY(m_shell);
        // The number is looked up by name, so host and component agree on it without sharing a
        // constant.
        const std::uint32_t msg = RegisterWindowMessage("HXShowSandboxToolbar");
        // The first parameter is the button's id and the second shows it with 1 or hides it with
        // 0. The second pair of messages brings back the state of an empty Inbox.
        SendWindowMessage(wnd(), msg, 601, 1);
        SendWindowMessage(wnd(), msg, 602, 0);
        QVERIFY(wnd()->ToolBar()->ButtonFor(601)->isVisible());
        QVERIFY(!wnd()->ToolBar()->ButtonFor(602)->isVisible());
        SendWindowMessage(wnd(), msg, 601, 0);
        SendWindowMessage(wnd(), msg, 602, 1);
        QVERIFY(!wnd()->ToolBar()->ButtonFor(601)->isVisible());
        QVERIFY(wnd()->ToolBar()->ButtonFor(602)->isVisible());
    }

    void connectRequestAnswered()
    {
        QVERIFY(m_shell);
        Receiver frame;
        // Cast to QObject before the address becomes a number. Receiver has two bases whose
        // addresses can differ, so whoever turns the number back must start from the same type.
        SendWindowMessage(wnd(), RegisterWindowMessage("HXConnectRequest"),
                          reinterpret_cast<std::uintptr_t>(static_cast<QObject*>(&frame)));
        // The answer may come through the event loop, so it is waited for. The frame has to stay
        // alive until then.
        QTRY_COMPARE(frame.got.size(), 1);
        QCOMPARE(frame.got[0].first, RegisterWindowMessage("HXConnectStatus"));
        QCOMPARE(frame.got[0].second, std::uintptr_t(1));
    }

    void restrictingEmailGraysTheCommands()
    {
        QVERIFY(m_shell);
        QAction* write = wnd()->ToolBar()->ButtonFor(605);
        QAction* mailbox = actionFor(wnd()->Menu(HostStr::ToolsMenu), 600);
        QVERIFY(write->isEnabled());
        // The script has to be queued before the dialog opens, as it supplies the values and the
        // OK that a user would give.
        DialogScript::Push(QStringLiteral("MailSettings"), QDialog::Accepted, {{"restrictEmail", true}});
        wnd()->MailSettings();
        CMail saved;
        QVERIFY(saved.Load(m_user.toStdString()));
        QVERIFY(saved.GetRestrictEmail());
        // The component reads the new value only once it was told of the change.
        QVERIFY(!write->isEnabled());
        QVERIFY(!mailbox->isEnabled());

        // Besides testing the way back, this leaves the commands enabled for the tests that
        // follow.
        DialogScript::Push(QStringLiteral("MailSettings"), QDialog::Accepted, {{"restrictEmail", false}});
        wnd()->MailSettings();
        QVERIFY(write->isEnabled());
        QVERIFY(mailbox->isEnabled());
    }

    void signedOffTheMailboxIsRefused()
    {
        QVERIFY(m_shell);
        wnd()->SignOff();
        QVERIFY(CProfileReg::GetDefaultProfileName().isEmpty());
        // Drops questions recorded by earlier tests, so that the count of one below concerns this
        // command alone. The queued OK then answers the message box.
        MessageBoxScript::ClearAsked();
        MessageBoxScript::Push(IDOK);
        // The same command returned 1 while a user was signed on, when it opened a write window.
        QCOMPARE(m_shell->Api().ProcessCommandID(605), 0);
        const auto asked = MessageBoxScript::AskedQuestions();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].text.contains(QStringLiteral("no user is signed on")), qPrintable(asked[0].text));
        QCOMPARE(asked[0].caption, CStringTable::Load(HostStr::Caption));

        // Signs the same user on again. The title and the toolbar have to follow, which shows that
        // the component took the profile up again.
        DialogScript::Push(QStringLiteral("SwitchProfile"), QDialog::Accepted, {{"profile", m_user}});
        wnd()->SwitchProfile();
        QCOMPARE(CProfileReg::GetDefaultProfileName(), m_user);
        QVERIFY(wnd()->windowTitle().contains(m_user));
        QVERIFY(wnd()->ToolBar()->ButtonFor(602)->isVisible());
    }

    void cleanupTestCase()
    {
        // Templates, component, window, then the code: in that order, or this crashes.
        if (m_shell)
            m_shell->Shutdown();
        m_shell.reset();
    }
};

int main(int argc, char** argv)
{
    // As the host's own main does: the component's web views share GL contexts only if told
    // before the application object exists, and the component is loaded after it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Declared after the application object and so destroyed before it, since the windows it owns
    // need a living QApplication.
    TestHostComponent test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_host_component.moc"
