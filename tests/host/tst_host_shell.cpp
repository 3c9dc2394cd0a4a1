// The host's own behaviour around a recording stand-in for the component: the order of the entry
// points, connection changes, sign-on, the toolbar built from image strips, the settings dialog
// without a keyring, the hand-over between instances and the command line.

#include "FakeComponent.h"
#include "config/CMail.h"
#include "config/SuitePaths.h"
#include "host/src/CConnectionController.h"
#include "host/src/CHostMainWnd.h"
#include "host/src/CHostShell.h"
#include "host/src/CHostToolBar.h"
#include "host/src/CIncomingSettingsPage.h"
#include "host/src/CInstanceChannel.h"
#include "host/src/CMailSettingsDlg.h"
#include "host/src/CNetworkMonitor.h"
#include "host/src/CSignOn.h"
#include "host/src/HostOptions.h"
#include "host/src/HostStrings.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/DialogScript.h"
#include "suite/SuiteState.h"
#include "suite/VMessageBox.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <thread>

namespace {
using FakeComponent::S;

// A component window that records the answers the host sends it.
class Receiver : public QObject, public IMessageReceiver
{
public:
    // Holds the message number and first parameter of each message in order of arrival; the second
    // parameter is dropped.
    QList<std::pair<std::uint32_t, std::uintptr_t>> got;
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t w, std::intptr_t) override
    {
        got.append({msg, w});
        return 0;
    }
};

// A strip of `cells` solid cells of the given size, cell i coloured colours[i].
QPixmap* strip(QSize cell, const QList<QColor>& colours)
{
    // The caller owns the returned pixmap. The toolbar test hands it on to the host, which frees
    // it. Three cells of 34 x 26 give a pixmap of 102 x 26.
    auto* p = new QPixmap(cell.width() * int(colours.size()), cell.height());
    QPainter painter(p);
    for (int i = 0; i < colours.size(); ++i)
        painter.fillRect(QRect(QPoint(i * cell.width(), 0), cell), colours[i]);
    return p;
}

// Samples the middle of the picture, away from its edges. The position comes from the image's real
// size, since QIcon may return a pixmap of another size than the one asked for.
QColor centreOf(const QIcon& icon, QSize size, QIcon::Mode mode)
{
    const QImage img = icon.pixmap(size, mode).toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

const QString kProfile = QStringLiteral("tester");
} // namespace

// Each test that needs a shell keeps it in m_shell, so cleanup() destroys it even when a failed
// check leaves the test early. Tests of a single part, such as the toolbar or the connection
// controller, build that part alone around the fake component.
class TestHostShell : public QObject
{
    Q_OBJECT

    std::unique_ptr<CHostShell> m_shell;

    CHostShell& startShell(const QStringList& args = {})
    {
        // The network state is set before the shell is built, so the result does not depend on the
        // machine's own connection.
        qputenv("VANTORIC_NETWORK", "up");
        m_shell = std::make_unique<CHostShell>(THostOptions::Parse(args));
        S().toolbar = {};
        // QVERIFY leaves its function with a plain return, which would not compile in a function
        // that returns a reference. Inside the lambda it can; a failure is still recorded, but the
        // calling test goes on with the shell.
        [&] { QVERIFY(m_shell->StartWith(FakeComponent::Api())); }();
        return *m_shell;
    }

private slots:
    void initTestCase() { CHostShell::AddHostStrings(); }
    // The fake component's state, the offline flag, the scripted answers and the default profile
    // outlive a single test, so they are all put back here before each one.
    void init()
    {
        FakeComponent::Reset();
        SetOfflineMode(false);
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
        DialogScript::Clear();
        CProfileReg::SetDefaultProfileName(kProfile);
    }
    void cleanup()
    {
        // The shell goes first, while the network variable it was started with is still set.
        m_shell.reset();
        qunsetenv("VANTORIC_NETWORK");
    }

    // In the text columns an empty string means that the option was not given. For errors only the
    // presence of a text is compared, not its wording.
    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("shot");
        QTest::addColumn<QStringList>("forComponent");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("flags"); // help, register, unregister: those set
        QTest::newRow("nothing") << QStringList{} << ""
                                 << "" << QStringList{} << false << ""
                                 << ""
                                 << "";
        QTest::newRow("separate values")
            << QStringList{"--component-dir", "/c", "--screenshot", "/s.png"} << "/c"
            << "/s.png" << QStringList{} << false << ""
            << ""
            << "";
        // The host takes out its own option and leaves the rest in the given order, even where its
        // option stood between them.
        QTest::newRow("joined value and component args in order")
            << QStringList{"mailto:a@b", "--component-dir=/c", "/checkmail"} << "/c"
            << "" << QStringList{"mailto:a@b", "/checkmail"} << false << ""
            << ""
            << "";
        QTest::newRow("option without its value") << QStringList{"--screenshot"} << ""
                                                  << "" << QStringList{} << true << ""
                                                  << ""
                                                  << "";
        // Both spellings of the option add to one list, in the given order. This differs from
        // --profile, where a later value replaces an earlier one.
        QTest::newRow("commands") << QStringList{"--command", "602", "--command=605"} << ""
                                  << "" << QStringList{} << false << "602 605"
                                  << ""
                                  << "";
        QTest::newRow("profile is the host's") << QStringList{"--profile", "demo", "/checkmail"} << ""
                                               << "" << QStringList{"/checkmail"} << false << ""
                                               << "demo"
                                               << "";
        // A value that is no number sets the error and adds no command.
        QTest::newRow("command that is no number") << QStringList{"--command", "mailbox"} << ""
                                                   << "" << QStringList{} << true << ""
                                                   << ""
                                                   << "";
        QTest::newRow("joined profile, the last one given wins")
            << QStringList{"--profile=a", "--profile", "b"} << ""
            << "" << QStringList{} << false << ""
            << "b"
            << "";
        QTest::newRow("--help") << QStringList{"--help"} << ""
                                << "" << QStringList{} << false << ""
                                << ""
                                << "help";
        // The host's own -h is recognised after a component argument too, and is not passed on;
        // /F, which starts with a slash, is.
        QTest::newRow("-h among component args") << QStringList{"/F", "-h"} << ""
                                                 << "" << QStringList{"/F"} << false << ""
                                                 << ""
                                                 << "help";
        QTest::newRow("--register") << QStringList{"--component-dir", "/c", "--register"} << "/c"
                                    << "" << QStringList{} << false << ""
                                    << ""
                                    << "register";
        QTest::newRow("--unregister") << QStringList{"--unregister"} << ""
                                      << "" << QStringList{} << false << ""
                                      << ""
                                      << "unregister";
        // A link whose text looks like an option after "--" still goes to the component.
        QTest::newRow("after --, everything is the component's")
            << QStringList{"--", "--profile", "mailto:a@b?subject=-x"} << ""
            << "" << QStringList{"--profile", "mailto:a@b?subject=-x"} << false << ""
            << ""
            << "";
        // The link must reach the component exactly as written: %20 stays encoded and the query is
        // not split.
        QTest::newRow("mailto link with a query")
            << QStringList{"mailto:a@b?subject=Hi%20there&body=x", "/o:605"} << ""
            << "" << QStringList{"mailto:a@b?subject=Hi%20there&body=x", "/o:605"} << false << ""
            << ""
            << "";
        // An unknown argument that begins with dashes is an error of the host and is not handed to
        // the component.
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << ""
                                        << "" << QStringList{} << true << ""
                                        << ""
                                        << "";
    }
    void options()
    {
        QFETCH(QStringList, args);
        const THostOptions o = THostOptions::Parse(args);
        QTEST(o.componentDir, "dir");
        QTEST(o.screenshotFile, "shot");
        QTEST(o.componentArgs, "forComponent");
        QTEST(!o.error.isEmpty(), "error");
        // The command numbers are joined by spaces to compare them as one text: 602 followed by
        // 605 becomes "602 605".
        QStringList commands;
        for (uint id : o.commands)
            commands << QString::number(id);
        QTEST(commands.join(' '), "commands");
        QTEST(o.profile, "profile");
        QStringList flags;
        if (o.help)
            flags << "help";
        if (o.registerComponent)
            flags << "register";
        if (o.unregisterComponent)
            flags << "unregister";
        QTEST(flags.join(' '), "flags");
    }

    // The profile named on the command line is the one the component opens, made when missing.
    void profileOptionSignsOnThatProfile()
    {
        TMailDocApi api = FakeComponent::Api();
        // The replaced entry point notes the default profile at the moment of the call, which
        // shows that sign-on came before it.
        api.InitializeDocComponent = [] {
            S().calls << "InitializeDocComponent(" + CProfileReg::GetDefaultProfileName() + ")";
            return MBBOOL(1);
        };
        m_shell = std::make_unique<CHostShell>(THostOptions::Parse({"--profile", "demo"}));
        // With the stored default emptied, the name "demo" can only come from the command line.
        CProfileReg::SetDefaultProfileName(QString());
        QVERIFY(m_shell->StartWith(api));
        QVERIFY(S().calls.contains("InitializeDocComponent(demo)"));
        // Nothing in this test makes the directory, so sign-on must have done it.
        QVERIFY(QFileInfo(QString::fromStdString(SuitePaths::ProfileConfigDir("demo"))).isDir());
        m_shell->Shutdown();
    }

    void startAndShutdownOrder()
    {
        TMailDocApi api = FakeComponent::Api();
        // The profile must be set before the component opens the engine on it.
        api.InitializeDocComponent = [] {
            S().calls << "InitializeDocComponent(" + CProfileReg::GetDefaultProfileName() + ")";
            return MBBOOL(1);
        };
        qputenv("VANTORIC_NETWORK", "up");
        m_shell = std::make_unique<CHostShell>(THostOptions::Parse({"mailto:x@example.org", "/checkmail"}));
        // With neither an option nor a stored default, the host must fall back on the name of the
        // system user.
        CProfileReg::SetDefaultProfileName(QString());
        QVERIFY(m_shell->StartWith(api));
        const QString user = QString::fromStdString(SuitePaths::UserName());
        // The whole list is compared, so an extra call fails as well as a wrong order. The
        // component hears of the connection before it gets the command line, whose arguments
        // arrive one by one.
        QCOMPARE(S().calls,
                 (QStringList{"InitializeDocComponent(" + user + ")", "LoadDocTemplate", "ModifyStaticMenu",
                              "GetMainToolBarInfo", "ConnectionEstablished", "ConnectionVerified",
                              "ProcessCommandLineArgument(mailto:x@example.org)",
                              "ProcessCommandLineArgument(/checkmail)"}));
        QVERIFY(QFileInfo(QString::fromStdString(SuitePaths::ProfileConfigDir(user.toStdString()))).isDir());
        // The same arguments are also kept as one text, joined by a space.
        QCOMPARE(m_shell->App().GetCommandLine(), QStringLiteral("mailto:x@example.org /checkmail"));
        // The sandbox flag must hold from start-up until Shutdown, and be off again after it.
        QVERIFY(IsSandboxRunning());
        S().calls.clear();
        m_shell->Shutdown();
        // With the list cleared before Shutdown, this shows that shutting down makes exactly one
        // call, with no ConnectionTerminated ahead of it.
        QCOMPARE(S().calls, QStringList{"ShutdownDocComponent"});
        QVERIFY(!IsSandboxRunning());
    }

    // Each row gives the state at the start, one step, and the calls which that step alone may
    // cause. The canDisconnect answer matters only where the user asks to work offline.
    void connectionChanges_data()
    {
        QTest::addColumn<bool>("startOffline");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("canDisconnect");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("offlineAfter");
        QTest::addColumn<bool>("connectedAfter");
        // A lost network cannot be refused, so CanDisconnectFromNetwork is not asked. It also
        // leaves Work Offline unset: the two states are kept apart.
        QTest::newRow("network lost stops what runs")
            << false << "down" << 1 << QStringList{"StopCurrentNetActivity", "ConnectionTerminated"} << false
            << false;
        QTest::newRow("work offline, allowed")
            << false << "offline" << 1 << QStringList{"CanDisconnectFromNetwork", "ConnectionTerminated"}
            << true << false;
        // A refusal must leave both the connection and the offline flag as they were.
        QTest::newRow("work offline, refused")
            << false << "offline" << 0 << QStringList{"CanDisconnectFromNetwork"} << false << true;
        QTest::newRow("back online") << true << "online" << 1
                                     << QStringList{"ConnectionEstablished", "ConnectionVerified"} << false
                                     << true;
        // The component was already told at the start that there is no connection, so losing the
        // network adds no call.
        QTest::newRow("network lost while offline") << true << "down" << 1 << QStringList{} << true << false;
    }
    void connectionChanges()
    {
        QFETCH(bool, startOffline);
        QFETCH(QString, step);
        // The flag is set before the controller exists, because Start reads it to decide what to
        // report first.
        SetOfflineMode(startOffline);
        QFETCH(int, canDisconnect);
        S().canDisconnect = canDisconnect;
        const TMailDocApi api = FakeComponent::Api();
        CNetworkMonitor net;
        // The override fixes the monitor's answer before Start, and changing it later plays the
        // part of a lost network.
        net.SetOverride(true);
        // The controller holds pointers to the two objects declared above it; in this order it is
        // destroyed before them.
        CConnectionController conn(&api, &net);
        conn.Start();
        // Starting offline reports ConnectionTerminated although the network is up: the offline
        // flag outweighs the network.
        const QStringList atStart = startOffline ? QStringList{"ConnectionTerminated"}
                                                 : QStringList{"ConnectionEstablished", "ConnectionVerified"};
        QCOMPARE(S().calls, atStart);
        // The start-up calls are checked already; dropping them leaves just those of the step.
        S().calls.clear();
        if (step == "down")
            net.SetOverride(false);
        else if (step == "offline")
            conn.SetWorkOffline(true);
        else if (step == "online")
            conn.SetWorkOffline(false);
        QTEST(S().calls, "calls");
        QTEST(GetOfflineMode(), "offlineAfter");
        QTEST(conn.IsConnected(), "connectedAfter");
    }

    void connectRequestAnswered_data()
    {
        // The status sent back is 1 when the host is connected after the request and 0 when it is
        // not.
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("status");
        QTest::newRow("connected") << true << false << 1;
        // The window asked its user to sign on: the request ends Work Offline.
        QTest::newRow("working offline") << true << true << 1;
        QTest::newRow("no network") << false << false << 0;
    }
    void connectRequestAnswered()
    {
        QFETCH(bool, network);
        QFETCH(bool, offline);
        qputenv("VANTORIC_NETWORK", network ? "up" : "down");
        SetOfflineMode(offline);
        m_shell = std::make_unique<CHostShell>(THostOptions{});
        QVERIFY(m_shell->StartWith(FakeComponent::Api()));
        Receiver frame;
        // Both message numbers are looked up by name, so the test and the host agree only as long
        // as they register the same two names.
        const std::uint32_t request = RegisterWindowMessage("HXConnectRequest");
        const std::uint32_t statusMsg = RegisterWindowMessage("HXConnectStatus");
        // Receiver has two bases, and a pointer passed as a number loses its type. It is converted
        // to QObject* first so that the receiving side can turn the number back into exactly that
        // pointer type.
        SendWindowMessage(m_shell->MainWnd(), request,
                          reinterpret_cast<std::uintptr_t>(static_cast<QObject*>(&frame)));
        QVERIFY2(frame.got.isEmpty(), "the answer must not arrive while the request is still being sent");
        // The event loop has to run for the answer to arrive; this macro keeps it running until
        // the message is there or the time is up.
        QTRY_COMPARE(frame.got.size(), 1);
        QCOMPARE(frame.got[0].first, statusMsg);
        QFETCH(int, status);
        QCOMPARE(int(frame.got[0].second), status);
        // This holds in every row: where the test began offline, the request must have cleared the
        // flag.
        QVERIFY(!GetOfflineMode());
    }

    void connectRequestFromClosedWindow()
    {
        startShell();
        auto frame = std::make_unique<Receiver>();
        SendWindowMessage(m_shell->MainWnd(), RegisterWindowMessage("HXConnectRequest"),
                          reinterpret_cast<std::uintptr_t>(static_cast<QObject*>(frame.get())));
        // The window goes after its request was sent but before the event loop could deliver the
        // answer, which is the moment under test.
        frame.reset();
        // Nothing may be sent to the window that is gone (ASan would see it).
        QCoreApplication::sendPostedEvents();
    }

    void signOffAndSwitch()
    {
        CHostShell& shell = startShell();
        CHostMainWnd* wnd = shell.MainWnd();
        const QString user = QString::fromStdString(SuitePaths::UserName());
        QVERIFY(wnd->windowTitle().contains(user));

        S().calls.clear();
        // When the component refuses, the question must be the only call, and the profile must
        // stay signed on.
        S().canChangeProfile = 0;
        wnd->SignOff();
        QCOMPARE(S().calls, QStringList{"CanChangeProfile"});
        QCOMPARE(CProfileReg::GetDefaultProfileName(), user);

        S().calls.clear();
        S().canChangeProfile = 1;
        wnd->SignOff();
        // Signing off is LoadNewProfile with an empty name. Only the first two calls are compared,
        // so later ones, such as updates of the menus, do not matter here.
        QCOMPARE(S().calls.mid(0, 2), (QStringList{"CanChangeProfile", "LoadNewProfile()"}));
        QVERIFY(CProfileReg::GetDefaultProfileName().isEmpty());
        QCOMPARE(wnd->windowTitle(), CStringTable::Load(HostStr::TitleSignedOff));

        // A new profile that the engine cannot open: signed on to it, and told why.
        S().calls.clear();
        // The switch itself is allowed, but opening the profile reports result 4.
        S().loadNewProfileResult = 4;
        // The answers to the dialog and to the message box are both queued beforehand, as
        // SwitchProfile uses them within one call.
        DialogScript::Push(QStringLiteral("SwitchProfile"), QDialog::Accepted, {{"profile", "work"}});
        MessageBoxScript::Push(IDOK);
        wnd->SwitchProfile();
        QCOMPARE(S().calls.mid(0, 2), (QStringList{"CanChangeProfile", "LoadNewProfile(work)"}));
        QCOMPARE(CProfileReg::GetDefaultProfileName(), QStringLiteral("work"));
        // The new profile must exist even though the engine could not open it.
        QVERIFY(CSignOn::ExistingProfiles().contains("work"));
        const auto asked = MessageBoxScript::AskedQuestions();
        QCOMPARE(asked.size(), 1);
        // The texts for the results are numbered from 1, so result 4 belongs to the fourth one:
        // OpenResultFirst + 3.
        QVERIFY(asked[0].text.contains(CStringTable::Load(HostStr::OpenResultFirst + 3)));
        QCOMPARE(asked[0].caption, CStringTable::Load(HostStr::Caption));

        // A name that cannot be a profile never reaches the component.
        S().calls.clear();
        // Used as a directory name, this would lead out of the place where the profiles are kept.
        // The empty call list shows that the name is checked even before CanChangeProfile is
        // asked.
        DialogScript::Push(QStringLiteral("SwitchProfile"), QDialog::Accepted, {{"profile", "../escape"}});
        wnd->SwitchProfile();
        QVERIFY(S().calls.isEmpty());
        QCOMPARE(CProfileReg::GetDefaultProfileName(), QStringLiteral("work"));
    }

    void closeAsksTheComponent()
    {
        CHostShell& shell = startShell();
        S().canExit = 0;
        // close() returns false when the window turns down its close event; the window must then
        // still be on the screen.
        QVERIFY(!shell.MainWnd()->close());
        QVERIFY(shell.MainWnd()->isVisible());
        S().canExit = 1;
        QVERIFY(shell.MainWnd()->close());
    }

    // The Window menu lists the open windows, numbered, the active one checked; choosing one
    // brings it forward even from behind another or minimized.
    void windowMenuListsTheOpenWindows()
    {
        CHostShell& shell = startShell();
        CHostMainWnd* main = shell.MainWnd();
        QMdiArea* area = main->GetMdiArea();
        QMdiSubWindow* first = area->addSubWindow(new QWidget);
        first->setWindowTitle("MailBox");
        first->show();
        QMdiSubWindow* second = area->addSubWindow(new QWidget);
        // The ampersand is there on purpose: in a menu text a single one marks the shortcut
        // letter, so the host has to double it.
        second->setWindowTitle("Re: Plans & more");
        second->show();
        // The first window is minimized before the second is activated, so that choosing it later
        // has to restore it as well as activate it.
        first->showMinimized();
        area->setActiveSubWindow(second);
        QCOMPARE(area->activeSubWindow(), second);
        QMenu* window = main->Menu(HostStr::WindowMenu);
        QVERIFY(window);
        // Being checkable is what tells the window entries from the menu's other commands. The
        // active window gets a " *" to compare titles and check marks at once.
        const auto listed = [window] {
            QStringList out;
            for (QAction* a : window->actions())
                if (a->isCheckable())
                    out << a->text() + (a->isChecked() ? " *" : "");
            return out;
        };
        for (int round = 0; round < 2; ++round) { // the list is made anew each time, never doubled
            // The host refreshes the list when the menu is about to open; emitting the signal does
            // this without showing the menu.
            emit window->aboutToShow();
            QCOMPARE(listed(), (QStringList{"&1 MailBox", "&2 Re: Plans && more *"}));
        }
        // actions() returns a list by value, so the loop runs over its own copy even if triggering
        // an entry should change the menu.
        for (QAction* a : window->actions())
            if (a->text() == "&1 MailBox")
                a->trigger();
        QCOMPARE(area->activeSubWindow(), first);
        QVERIFY(!first->isMinimized());
        // A closed window must be gone from the next list, and the remaining one becomes number 1
        // and is checked.
        second->close();
        emit window->aboutToShow();
        QCOMPARE(listed(), (QStringList{"&1 MailBox *"}));
    }

    void toolbarFromImageStrips()
    {
        // The toolbar keeps using this table when a button is pressed, so it is declared before
        // the toolbar and outlives it.
        const TMailDocApi api = FakeComponent::Api();
        S().toolbar = [](MBBITMAP* bm, TMainToolBarButton* b, int cap, int* count, int* lw, int* lh, int* sw,
                         int* sh) {
            // Three buttons are written below; with less room the function must fail before it
            // touches the array.
            if (cap < 3)
                return MBBOOL(0);
            const QSize large(34, 26), small(34, 16);
            // The first three strips hold the large pictures for the normal, active and disabled
            // states, the next three the small ones. The last cell of the first four has a colour
            // found in no other cell of its strip, so a button that takes the wrong cell is
            // noticed.
            bm[0] = strip(large, {Qt::red, Qt::green, Qt::blue});
            bm[1] = strip(large, {Qt::yellow, Qt::yellow, Qt::cyan});
            bm[2] = strip(large, {Qt::gray, Qt::gray, Qt::darkGray});
            bm[3] = strip(small, {Qt::darkRed, Qt::darkGreen, Qt::darkBlue});
            bm[4] = strip(small, {Qt::white, Qt::white, Qt::white});
            bm[5] = strip(small, {Qt::black, Qt::black, Qt::black});
            // The first number is the button's cell in the strips, then come its command and its
            // text; the last one says whether it is shown at first. So 601 starts hidden, and 605
            // takes the third cell.
            b[0] = {0, 601, HostStr::MailBox, 0, 0};
            b[1] = {1, 602, HostStr::MailBox, 0, 1};
            b[2] = {2, 605, HostStr::WriteMail, 0, 1};
            *count = 3;
            *lw = 34, *lh = 26, *sw = 34, *sh = 16;
            return MBBOOL(1);
        };
        CHostToolBar bar(&api);
        QVERIFY(bar.Build());
        QAction* write = bar.ButtonFor(605);
        QVERIFY(write);
        QCOMPARE(write->text(), CStringTable::Load(HostStr::WriteMail));
        // An action's visible flag is its own, so this can be checked without putting the toolbar
        // on the screen.
        QVERIFY(!bar.ButtonFor(601)->isVisible());
        QVERIFY(bar.ButtonFor(602)->isVisible());
        // Each button shows its own cell of each strip, in each state and size.
        QCOMPARE(centreOf(write->icon(), {34, 26}, QIcon::Normal), QColor(Qt::blue));
        QCOMPARE(centreOf(write->icon(), {34, 26}, QIcon::Active), QColor(Qt::cyan));
        QCOMPARE(centreOf(write->icon(), {34, 26}, QIcon::Disabled), QColor(Qt::darkGray));
        QCOMPARE(centreOf(write->icon(), {34, 16}, QIcon::Normal), QColor(Qt::darkBlue));
        QCOMPARE(bar.iconSize(), QSize(34, 26));
        // The change of size must take effect at once: the icon height goes from 26 to 16 while
        // the width stays 34.
        bar.SetLargeButtons(false);
        QCOMPARE(bar.iconSize(), QSize(34, 16));

        QVERIFY(bar.SetButtonVisible(601, true));
        QVERIFY(bar.ButtonFor(601)->isVisible());
        // A command without a button is answered with false and changes nothing else.
        QVERIFY(!bar.SetButtonVisible(999, true));

        S().calls.clear();
        // A press must reach the component once, with the number of the command and not the
        // position of the button.
        write->trigger();
        QCOMPARE(S().calls, QStringList{"ProcessCommandID(605)"});
    }

    void toolbarFailureKeepsNothing()
    {
        const TMailDocApi api = FakeComponent::Api();
        // A failing component that still hands back a bitmap: the host owns (and frees) it.
        S().toolbar = [](MBBITMAP* bm, TMainToolBarButton*, int, int* count, int*, int*, int*, int*) {
            bm[0] = new QPixmap(102, 26);
            *count = 0;
            return MBBOOL(0);
        };
        CHostToolBar bar(&api);
        QVERIFY(!bar.Build());
        // After a failed Build the toolbar must hold no half-made buttons.
        QVERIFY(bar.actions().isEmpty());
    }

    void settingsCancelChangesNothing()
    {
        CHostShell& shell = startShell();
        const QString user = CProfileReg::GetDefaultProfileName();
        const QString conf =
            QString::fromStdString(SuitePaths::ProfileConfigDir(user.toStdString())) + "/mail.conf";
        // Whether the file exists depends on what ran before, so the test compares the state
        // before and after instead of expecting it to be absent.
        const bool existed = QFile::exists(conf);
        S().calls.clear();
        // The script fills in a name and then cancels, so there is a change that could be saved by
        // mistake.
        DialogScript::Push(QStringLiteral("MailSettings"), QDialog::Rejected, {{"sendName", "Changed"}});
        shell.MainWnd()->MailSettings();
        QCOMPARE(QFile::exists(conf), existed);
        QVERIFY(!S().calls.contains("NotifyCfgChange"));

        DialogScript::Push(QStringLiteral("MailSettings"), QDialog::Accepted, {{"sendName", "Ann Example"}});
        shell.MainWnd()->MailSettings();
        // The list was not cleared after the cancelled dialog, so this also shows that cancelling
        // made no call at all and accepting made exactly one.
        QCOMPARE(S().calls, QStringList{"NotifyCfgChange"});
        CMail mail;
        QVERIFY(mail.Load(user.toStdString()));
        QCOMPARE(mail.GetSendName(), std::string("Ann Example"));
    }

    // This binary runs without a keyring: a typed password must be refused with the reason, and must
    // not end up in any file.
    void passwordWithoutKeyringIsNotSaved()
    {
        const std::string profile = kProfile.toStdString();
        // No shell signs on in this test, so the profile's directory has to be made by hand.
        QVERIFY(SuitePaths::MakeDirs(SuitePaths::ProfileConfigDir(profile)));
        CMailSettingsDlg dlg(kProfile);
        dlg.Incoming()->AddAccount();
        QCOMPARE(DialogScript::ApplyValues(&dlg, {{"pop3.host", "pop.example.org"},
                                                  {"pop3.user", "ann"},
                                                  {"pop3.password", "s3cret-pw"}}),
                 QStringList{});
        // Save reports the refused password in a message box; its answer is queued before the
        // call.
        MessageBoxScript::Push(IDOK);
        QVERIFY(!dlg.Save());
        const auto asked = MessageBoxScript::AskedQuestions();
        QCOMPARE(asked.size(), 1);
        // The text holds a %1 where the reason goes. Only the part before it is compared, as the
        // reason itself depends on the system.
        QVERIFY(asked[0].text.startsWith(CStringTable::Load(HostStr::PasswordNotSaved).section("%1", 0, 0)));
        // Longer than the pattern with its two characters "%1" means that a reason of at least
        // three characters was put in.
        QVERIFY2(asked[0].text.size() > CStringTable::Load(HostStr::PasswordNotSaved).size(),
                 "the reason is shown");
        const QString dir = QString::fromStdString(SuitePaths::ProfileConfigDir(profile));
        const QString data = QString::fromStdString(SuitePaths::ProfileDataDir(profile));
        for (const QString& root : {dir, data, QString::fromStdString(SuitePaths::ConfigHome())}) {
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                // A file that cannot be read fails the test here, as it could be the one that
                // holds the password.
                QVERIFY(f.open(QIODevice::ReadOnly));
                QVERIFY2(!f.readAll().contains("s3cret-pw"), qPrintable(f.fileName()));
            }
        }
    }

    void instanceHandOver()
    {
        // The channel's name is a full path in the user's runtime directory, so that the leftover
        // file below can be put in its way.
        const QString name = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath("handover-test");
        // What a crashed instance leaves behind must not keep the next one from starting.
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        CInstanceChannel first(name);
        QVERIFY(first.Listen());
        CInstanceChannel second(name);
        // The same name is now held by a living instance, so it must be refused: Listen has to
        // tell this case from the dead file it has just replaced.
        QVERIFY(!second.Listen());

        QSignalSpy got(&first, &CInstanceChannel::commandReceived);
        const QString cmd =
            CInstanceChannel::OpenCommand(QStringLiteral("mailto:a@example.org?subject=\"hi\""));
        // Double quotes enclose the link in the command, so those within it are written as %22;
        // otherwise the link would end at the first of them.
        QCOMPARE(cmd, QStringLiteral("[open(\"mailto:a@example.org?subject=%22hi%22\")]"));
        bool sent = false;
        // The sender blocks; the receiver needs the event loop: send from a worker thread.
        std::thread t([&] { sent = CInstanceChannel::SendToRunning(name, {cmd, QString()}); });
        // Two texts sent in one call must arrive as two signals, and the empty one must not be
        // dropped.
        QTRY_COMPARE(got.size(), 2);
        // The worker writes to sent, so it is read only after the join.
        t.join();
        QVERIFY(sent);
        QCOMPARE(got[0][0].toString(), cmd);
        QCOMPARE(got[1][0].toString(), QString());
        // Nobody listens under this name: the call must come back with false instead of waiting
        // without end.
        QVERIFY(!CInstanceChannel::SendToRunning(name + "-nobody", {cmd}, 200));

        // A link with a long body (about 122 KB) arrives whole; one past the limit is refused
        // before anything is sent.
        const QString longLink =
            CInstanceChannel::OpenCommand("mailto:a@example.org?body=" + QString(122000, 'x'));
        std::thread t2([&] { sent = CInstanceChannel::SendToRunning(name, {longLink}); });
        // The spy still holds the two earlier signals, so the long link is the third and sits at
        // index 2.
        QTRY_COMPARE(got.size(), 3);
        t2.join();
        QVERIFY(sent);
        QCOMPARE(got[2][0].toString(), longLink);
        // The text alone has as many characters as the limit allows, and MessageSize counts more
        // than the characters, so the message is just past it.
        const QStringList tooLong{QString(int(CInstanceChannel::kMaxMessage), 'x')};
        QVERIFY(CInstanceChannel::MessageSize(tooLong) > CInstanceChannel::kMaxMessage);
        // The first instance is still listening, so the refusal comes from the size and not from a
        // missing receiver.
        QVERIFY(!CInstanceChannel::SendToRunning(name, tooLong, 200));
    }

    void aLaterStartHandsOverItsLinksAndCheckMail_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("lines");
        // Quotes already around the argument are taken off before the link is wrapped, so they do
        // not turn up twice or as %22.
        QTest::newRow("a link") << QStringList{"\"mailto:a@example.org\""}
                                << QStringList{"[open(\"mailto:a@example.org\")]"};
        QTest::newRow("check mail, any case") << QStringList{"/CheckMail"} << QStringList{"/checkmail"};
        // The links come first and the mail check last, whatever their order on the command line.
        QTest::newRow("both") << QStringList{"/checkmail", "mailto:b@example.org"}
                              << QStringList{"[open(\"mailto:b@example.org\")]", "/checkmail"};
        // An argument that is neither a link nor the mail check gives no line at all.
        QTest::newRow("nothing for the component") << QStringList{"other"} << QStringList{};
    }
    void aLaterStartHandsOverItsLinksAndCheckMail()
    {
        QFETCH(QStringList, args);
        QTEST(CInstanceChannel::LinesFor(args), "lines");
    }

    void instanceCommandReachesComponent()
    {
        // A link handed over while a start-up dialog is open waits until start-up is over.
        static CHostShell* starting = nullptr;
        TMailDocApi api = FakeComponent::Api();
        api.InitializeDocComponent = [] {
            // This call comes from inside StartWith, as if another instance had sent its link
            // while start-up was still under way. The pointer is static, so the lambda can use it
            // without a capture.
            starting->HandleInstanceCommand(QStringLiteral("[open(\"mailto:early@example.org\")]"));
            S().calls << "InitializeDocComponent";
            return MBBOOL(1);
        };
        qputenv("VANTORIC_NETWORK", "down");
        m_shell = std::make_unique<CHostShell>(THostOptions::Parse({"/checkmail"}));
        // Must be set before StartWith, which calls the lambda that follows this pointer.
        starting = m_shell.get();
        QVERIFY(m_shell->StartWith(api));
        // Only the last two calls are compared. The instance's own arguments go first, then the
        // link that was held back.
        QCOMPARE(S().calls.mid(S().calls.size() - 2),
                 (QStringList{"ProcessCommandLineArgument(/checkmail)",
                              "HandleDDECommand([open(\"mailto:early@example.org\")])"}));
        S().calls.clear();
        m_shell->HandleInstanceCommand(QStringLiteral("[open(\"mailto:a@example.org\")]"));
        // The empty line must not reach the component: the list below has no call for it.
        m_shell->HandleInstanceCommand(QString());
        // The mail check takes the way of a command-line argument, while a link goes to
        // HandleDDECommand. Start-up is over, so both are passed on at once.
        m_shell->HandleInstanceCommand(QStringLiteral("/checkmail"));
        QCOMPARE(S().calls, (QStringList{"HandleDDECommand([open(\"mailto:a@example.org\")])",
                                         "ProcessCommandLineArgument(/checkmail)"}));
    }
};

QTEST_MAIN(TestHostShell)
#include "tst_host_shell.moc"
