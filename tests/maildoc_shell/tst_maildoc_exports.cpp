// Drives the built component through its exported entry points, as the host does.

#include "TestHost.h"
#include "config/CMail.h"
#include "config/SuitePaths.h"
#include "maildoc/shell/exports/MailDocExports.h"
#include "suite/CCmdUI.h"
#include "suite/CProfileReg.h"
#include "suite/CRegistry.h"
#include "suite/SuiteState.h"
#include "suite/VMessageBox.h"

#include <QLibrary>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QtTest>

namespace {
// Resolves the library's exports once into a table of typed pointers, and the tests then call the
// component through that table. A test that needs a profile saves it first, then sets it as the
// default name and initializes the component. Message boxes go through MessageBoxScript: a test
// queues the answer before the call that asks, then reads back what was asked. The library, the
// table and the host object are shared by the whole run, while the component is shut down and the
// script emptied after each test.
struct Api
{
// NOLINTNEXTLINE(bugprone-macro-parentheses): name is a declarator, which parentheses would break
#define MB_FN(name) decltype(&::name) name = nullptr
    // Each pointer takes its type from the function's declaration, so a changed signature shows up
    // at compile time in the calls below. decltype does not evaluate its operand, so these lines
    // need no link against the component. The pointers stay null until initTestCase() fills them.
    MB_FN(InitializeDocComponent);
    MB_FN(LoadDocTemplate);
    MB_FN(ShutdownDocComponent);
    MB_FN(GetMainToolBarInfo);
    MB_FN(ModifyStaticMenu);
    MB_FN(RegisterDocComponent);
    MB_FN(UnRegisterDocComponent);
    MB_FN(ProcessCommandID);
    MB_FN(UpdateCommandUIComponent);
    MB_FN(LoadNewProfile);
    MB_FN(NotifyCfgChange);
    MB_FN(CanExitApplication);
#undef MB_FN
};

QString componentPath()
{
    // MB_BINARY_DIR has to expand to a string literal, because it is joined to the path by literal
    // concatenation.
    return QStringLiteral(MB_BINARY_DIR "/lib/libMailDoc.so");
}

// A profile whose start-up does not offer to become the default mail client (that offer is a modal
// dialog of its own, covered by the in-process tests).
void prepareProfile(const QString& name, bool restrict = false, int client = 0)
{
    // Loading before setting keeps the profile's other settings, so a second call on the same name
    // changes just these four. The configuration test relies on this to switch the client of a
    // running profile.
    CMail mail;
    mail.Load(name.toStdString());
    mail.SetCheckDefaultMailClient(false);
    mail.SetOfferAccountSetup(false);
    mail.SetRestrictEmail(restrict);
    mail.SetClient(client);
    QVERIFY(mail.Save(name.toStdString()));
}

QString dataDir(const QString& profile)
{
    return QString::fromStdString(SuitePaths::ProfileDataDir(profile.toStdString()));
}
} // namespace

class TestMailDocExports : public QObject
{
    Q_OBJECT

private:
    // Constructing QLibrary does not load it, which leaves room to set the load hints first.
    QLibrary m_lib{componentPath()};
    Api m_api;
    std::unique_ptr<TestHost> m_host;

    // An empty name stands for nobody signed on, and initialization must return 1 in that case
    // too. The name is set before the component starts, and the templates are loaded after it.
    void startComponent(const QString& profile)
    {
        CProfileReg::SetDefaultProfileName(profile);
        QCOMPARE(m_api.InitializeDocComponent(), 1);
        m_api.LoadDocTemplate();
    }

private slots:
    void initTestCase()
    {
        // As the host does: the component stays mapped after unload, so what its statics hold
        // at exit is still theirs (and not reported as lost when the test ends).
        m_lib.setLoadHints(QLibrary::PreventUnloadHint);
        QVERIFY2(m_lib.load(), qPrintable(m_lib.errorString()));
        m_host = std::make_unique<TestHost>();
// The one macro argument gives both the field and the exported symbol, so the two cannot drift
// apart. A symbol that is not found leaves its pointer null.
#define MB_RESOLVE(name) m_api.name = reinterpret_cast<decltype(m_api.name)>(m_lib.resolve(#name))
        MB_RESOLVE(InitializeDocComponent);
        MB_RESOLVE(LoadDocTemplate);
        MB_RESOLVE(ShutdownDocComponent);
        MB_RESOLVE(GetMainToolBarInfo);
        MB_RESOLVE(ModifyStaticMenu);
        MB_RESOLVE(RegisterDocComponent);
        MB_RESOLVE(UnRegisterDocComponent);
        MB_RESOLVE(ProcessCommandID);
        MB_RESOLVE(UpdateCommandUIComponent);
        MB_RESOLVE(LoadNewProfile);
        MB_RESOLVE(NotifyCfgChange);
        MB_RESOLVE(CanExitApplication);
#undef MB_RESOLVE
    }

    void cleanup()
    {
        // Runs after every test function and data row, including those that never initialized the
        // component, so shutting down must work from that state as well. The two clears keep
        // unused answers and recorded questions out of the next test.
        m_host->App().RemoveAllTemplates();
        m_api.ShutdownDocComponent();
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
    }

    void cleanupTestCase()
    {
        // The host is released while the library is still loaded, the reverse of the order in
        // initTestCase().
        m_host.reset();
        m_lib.unload();
    }

    void allExportsResolveByUndecoratedName()
    {
        const char* names[] = {MAILDOC_EXPORT_NAMES};
        // The fixed count makes an export added to or dropped from the list fail here until the
        // number is changed as well. Api has 12 pointers, so some of the 22 names are checked by
        // this test alone.
        QCOMPARE(int(std::size(names)), 22);
        for (const char* n : names)
            QVERIFY2(m_lib.resolve(n), n);
    }

    void noUserSignedOnStartsSilentlyAndRefusesWindows()
    {
        startComponent(QString());
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        for (unsigned id : {601u, 602u, 605u}) {
            // Emptied on each pass so that the size of 1 below counts the box of this command and
            // not those of the earlier ones.
            MessageBoxScript::ClearAsked();
            MessageBoxScript::Push(IDOK);
            QCOMPARE(m_api.ProcessCommandID(id), 0);
            const auto asked = MessageBoxScript::AskedQuestions();
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0].text,
                     QStringLiteral("Vantoric MailBox cannot be used if no user is signed on."));
            QCOMPARE(asked[0].caption, QStringLiteral("Vantoric"));
            QCOMPARE(asked[0].type, MB_ICONWARNING | MB_OK);
            QVERIFY(asked[0].hadParent);
        }
        // These two commands are also refused, but no answer is queued for them and just the
        // return value is checked.
        QCOMPARE(m_api.ProcessCommandID(600), 0);
        QCOMPARE(m_api.ProcessCommandID(603), 0);
    }

    // Each row prepares one cause and names the code LoadNewProfile() must return for it: 1 when
    // the profile opens, 2 for an empty name, 3 for a bad people.db, 4 for a bad mailstore.db and
    // 5 when the data folder cannot be made.
    void openResultFromRealCause_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<int>("expected");
        QTest::newRow("nobody signed on") << QString() << "" << 2;
        QTest::newRow("fresh profile") << "alice"
                                       << "" << 1;
        QTest::newRow("store cannot be created") << "bob"
                                                 << "data-dir-is-a-file" << 5;
        QTest::newRow("store corrupt") << "carol"
                                       << "garbage-store" << 4;
        QTest::newRow("address book corrupt") << "dave"
                                              << "garbage-people" << 3;
    }

    void openResultFromRealCause()
    {
        QFETCH(QString, profile);
        QFETCH(QString, breakage);
        QFETCH(int, expected);
        // Started with no profile, so that the LoadNewProfile() call below is what opens the
        // prepared one.
        startComponent(QString());
        QByteArray garbage(4096, 'x');
        QString brokenFile;
        if (!profile.isEmpty()) {
            prepareProfile(profile);
            const QString dir = dataDir(profile);
            // Makes the parent folder but not the last part of the path, which a row can then
            // create as a file or as a folder.
            QDir().mkpath(QFileInfo(dir).path());
            if (breakage == "data-dir-is-a-file") {
                // A plain file holding the folder's name keeps the folder from being created. The
                // file is closed at the end of this block, before the component looks at it.
                QFile f(dir);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("not a folder");
            } else if (breakage.startsWith("garbage-")) {
                QDir().mkpath(dir);
                if (breakage != "garbage-store") {
                    // The address book goes bad in a profile that has lived: its store is there.
                    QProcess maileng;
                    maileng.start(QStringLiteral(MB_BINARY_DIR "/bin/maileng"),
                                  {"--profile", profile, "folders"});
                    // The exit code is read after the process is known to have finished; && skips
                    // it when the 30 seconds run out.
                    QVERIFY(maileng.waitForFinished(30000) && maileng.exitCode() == 0);
                }
                brokenFile = dir + (breakage == "garbage-store" ? "/mailstore.db" : "/people.db");
                QFile f(brokenFile);
                // WriteOnly truncates, so the garbage replaces whatever the file held before.
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(garbage);
            }
        }
        // With nobody signed on, the null QString arrives as an empty C string and not as a null
        // pointer.
        QCOMPARE(m_api.LoadNewProfile(profile.toUtf8().constData()), expected);
        if (!brokenFile.isEmpty()) {
            QFile f(brokenFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), garbage); // left untouched
        }
        if (expected != 1) {
            MessageBoxScript::Push(IDOK);
            QCOMPARE(m_api.ProcessCommandID(601), 0);
            // Nothing was cleared since the test began, so a count of 1 also shows that neither
            // the start nor the failed open put up a box.
            QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
        }
    }

    void toolbarButtonsFollowInboxUnreadCount()
    {
        prepareProfile(QStringLiteral("toolbar"));
        startComponent(QStringLiteral("toolbar"));
        MBBITMAP bm[6] = {};
        TMainToolBarButton buttons[4];
        // Filled with marker values so that the checks below can tell a written field from an
        // untouched one. The fourth entry must keep its -1, since three buttons are reported for a
        // capacity of four.
        for (auto& b : buttons)
            b = {-1, -1, -1, 0x5A5A, -1};
        int count = -1, lw = 0, lh = 0, sw = 0, sh = 0;
        QCOMPARE(m_api.GetMainToolBarInfo(&bm[0], &bm[1], &bm[2], &bm[3], &bm[4], &bm[5], buttons, 4, &count,
                                          &lw, &lh, &sw, &sh),
                 1);
        QCOMPARE(count, 3);
        QCOMPARE(QSize(lw, lh), QSize(34, 26));
        QCOMPARE(QSize(sw, sh), QSize(34, 16));
        for (int i = 0; i < 6; ++i) {
            auto* pixmap = static_cast<QPixmap*>(bm[i]);
            QVERIFY(pixmap && !pixmap->isNull());
            // Each strip holds three button images side by side, 3 x 34 = 102 pixels wide. The
            // first three strips are 26 high and the last three 16.
            QCOMPARE(pixmap->size(), i < 3 ? QSize(102, 26) : QSize(102, 16));
            delete pixmap; // the host owns them
        }
        // A fresh Inbox has no unread mail: the no-new-mail button shows.
        QCOMPARE(buttons[0].commandId, 601);
        QCOMPARE(buttons[0].visible, 0);
        QCOMPARE(buttons[1].commandId, 602);
        QCOMPARE(buttons[1].visible, 1);
        QCOMPARE(buttons[2].commandId, 605);
        QCOMPARE(buttons[2].visible, 1);
        QCOMPARE(buttons[2].textId, 7545);
        QCOMPARE(buttons[0].textId, 7544);
        QCOMPARE(buttons[0].reserved, 0x5A5A); // not written
        QCOMPARE(buttons[3].commandId, -1);

        // With a capacity of 0 the call returns 0 and resets count from 3 to 0. It hands out no
        // bitmaps, so there is nothing to delete here.
        MBBITMAP none[6] = {};
        QCOMPARE(m_api.GetMainToolBarInfo(&none[0], &none[1], &none[2], &none[3], &none[4], &none[5], buttons,
                                          0, &count, &lw, &lh, &sw, &sh),
                 0);
        QCOMPARE(count, 0);
        for (MBBITMAP b : none)
            QVERIFY(!b);
    }

    void menusGetTheComponentEntries()
    {
        startComponent(QString());
        QMenuBar bar;
        QMenu* file = bar.addMenu(QStringLiteral("&File"));
        QMenu* fileNew = file->addMenu(QStringLiteral("&New"));
        QMenu* tools = bar.addMenu(QStringLiteral("&Tools"));
        QCOMPARE(m_api.ModifyStaticMenu(&bar), 1);
        QCOMPARE(fileNew->actions().size(), 1);
        // The command id travels in the action's data. An action without data would give 0 here
        // and fail.
        QCOMPARE(fileNew->actions()[0]->data().toUInt(), 605u);
        QCOMPARE(fileNew->actions()[0]->text(), QStringLiteral("Write &Mail"));
        QCOMPARE(tools->actions().size(), 2);
        QCOMPARE(tools->actions()[0]->data().toUInt(), 600u);
        QCOMPARE(tools->actions()[1]->data().toUInt(), 605u);

        // A bar with neither a File nor a Tools menu still returns 1, but no menu is created and
        // the existing one gains no entries.
        QMenuBar other;
        QMenu* help = other.addMenu(QStringLiteral("&Help"));
        QCOMPARE(m_api.ModifyStaticMenu(&other), 1);
        QCOMPARE(other.actions().size(), 1);
        QVERIFY(help->actions().isEmpty());
    }

    void commandsGrayedWhenRestrictedOrAnotherClient_data()
    {
        QTest::addColumn<bool>("restrict");
        QTest::addColumn<int>("client");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("this client") << false << 0 << true;
        QTest::newRow("restricted") << true << 0 << false;
        QTest::newRow("another client") << false << 1 << false;
    }

    void commandsGrayedWhenRestrictedOrAnotherClient()
    {
        QFETCH(bool, restrict);
        QFETCH(int, client);
        QFETCH(bool, enabled);
        prepareProfile(QStringLiteral("cmdui"), restrict, client);
        startComponent(QStringLiteral("cmdui"));
        for (unsigned id = 600; id <= 605; ++id) {
            CCmdUI ui(id);
            // Starts at the opposite of the expected state, so a call that writes nothing fails.
            // In the "restricted" row it goes in as true and must come out false.
            ui.m_enabled = !enabled;
            QCOMPARE(m_api.UpdateCommandUIComponent(&ui, id), 1);
            QCOMPARE(ui.m_enabled, enabled);
        }
        // 606 is the first id past the range: the call returns 0 to disown it and must not enable
        // it.
        CCmdUI other(606);
        other.m_enabled = false;
        QCOMPARE(m_api.UpdateCommandUIComponent(&other, 606), 0);
        QCOMPARE(other.m_enabled, false);
    }

    void registrationWritesTheKeyAndUnregistersOnce()
    {
        // Registration is called without starting the component first, so it must not depend on an
        // open profile.
        QCOMPARE(m_api.RegisterDocComponent(), 1);
        CRegistry reg;
        QVERIFY(reg.Connect(CRegistry::keyLocalMachine));
        const QString key = QStringLiteral(
            "SOFTWARE\\Vantoric Network\\5.0\\Browser\\Component\\{F1678322-E792-11D2-8596-0050041B9D8E}");
        QVERIFY(reg.OpenKey(key, 0xF003F));
        QString text;
        std::uint32_t number = 0;
        QVERIFY(reg.QueryValue(QStringLiteral("Internal Name"), text));
        QCOMPARE(text, QStringLiteral("MailDoc"));
        QVERIFY(reg.QueryValue(QStringLiteral("Priority"), number));
        QCOMPARE(number, 10u);
        QVERIFY(reg.QueryValue(QStringLiteral("Component"), text));
        // The folder depends on where the build lives, so just the file name at the end is
        // compared.
        QVERIFY2(text.endsWith(QStringLiteral("libMailDoc.so")), qPrintable(text));
        QCOMPARE(m_api.UnRegisterDocComponent(), 1);
        // The first call removed the registration, so a second one finds nothing to remove and
        // returns 0.
        QCOMPARE(m_api.UnRegisterDocComponent(), 0);
    }

    void configChangeReportsAChangedClientOnlyWithTheSandbox_data()
    {
        QTest::addColumn<bool>("sandbox");
        QTest::addColumn<int>("newClient");
        QTest::addColumn<int>("expected");
        QTest::newRow("unchanged, sandbox running") << true << 0 << 0;
        QTest::newRow("changed, sandbox running") << true << 1 << 3;
        QTest::newRow("changed, no sandbox") << false << 1 << 0;
    }

    void configChangeReportsAChangedClientOnlyWithTheSandbox()
    {
        QFETCH(bool, sandbox);
        QFETCH(int, newClient);
        QFETCH(int, expected);
        prepareProfile(QStringLiteral("cfg"));
        startComponent(QStringLiteral("cfg"));
        SetSandboxRunning(sandbox);
        // Saves the profile again while the component runs on the version with client 0. In the
        // "changed" rows the client becomes 1, and NotifyCfgChange() has to notice the difference.
        prepareProfile(QStringLiteral("cfg"), false, newClient);
        QCOMPARE(m_api.NotifyCfgChange(), expected);
        // cleanup() does not reset this flag, so it is put back here for whatever runs next.
        SetSandboxRunning(false);
    }
};

QTEST_MAIN(TestMailDocExports)
#include "tst_maildoc_exports.moc"
