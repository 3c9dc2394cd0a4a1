// Per-user settings and what is kept in them: window places, the offline switch.
#include "SuiteTestWorld.h"
#include "suite/CProfileReg.h"
#include "suite/CWindowState.h"
#include "suite/SuiteState.h"

#include <QTest>

// Works on real settings files below the private configuration folder. Separate CProfileReg
// objects stand in for separate parts of the suite that share a user's settings.
class TstProfileReg : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and data row. It empties the configuration folder and signs the same
    // user on again, since some tests end with nobody signed on.
    void init()
    {
        REQUIRE_PRIVATE_WORLD();
        QDir(QString::fromStdString(SuitePaths::ConfigHome())).removeRecursively();
        CProfileReg::SetDefaultProfileName("tester");
    }

    void roundTripSeenByAnotherObject()
    {
        CProfileReg a("tester");
        QVERIFY(a.IsValid());
        QCOMPARE(a.GetProfileInt("MailDoc", "MbxFrame_Width", 7), 7);
        QVERIFY(a.WriteProfileInt("MailDoc", "MbxFrame_Width", 640));
        QVERIFY(a.WriteProfileInt("MailDoc", "Negative", -5));
        // The text holds the characters that have a meaning in a settings file, together with
        // letters outside ASCII, so it survives only if it is quoted or escaped on writing.
        QVERIFY(a.WriteProfileString("MailDoc", "Text", "a = b ; [c] \"d\" üñ"));
        CProfileReg b("tester");
        QCOMPARE(b.GetProfileInt("MailDoc", "MbxFrame_Width", 7), 640);
        QCOMPARE(b.GetProfileInt("MailDoc", "Negative", 0), -5);
        QCOMPARE(b.GetProfileString("MailDoc", "Text"), QString("a = b ; [c] \"d\" üñ"));
        // A text is no number: the default answers.
        QCOMPARE(b.GetProfileInt("MailDoc", "Text", 3), 3);
        // Other sections and profiles are apart.
        QCOMPARE(b.GetProfileInt("Other", "MbxFrame_Width", 1), 1);
        QCOMPARE(CProfileReg("someone").GetProfileInt("MailDoc", "MbxFrame_Width", 1), 1);
        QVERIFY(b.DeleteProfileKey("MailDoc", "MbxFrame_Width"));
        // The key was deleted through b, yet a must see it gone, so an object may not answer from
        // values it read earlier.
        QCOMPARE(a.GetProfileInt("MailDoc", "MbxFrame_Width", 9), 9);
        QVERIFY(a.GetFilePath().startsWith(QString::fromStdString(SuitePaths::ProfileConfigDir("tester"))));
    }

    // Names that could lead to another file or break the key structure are refused, never
    // repaired: writing reports false, and reading gives the caller's default.
    void nobodySignedOnOrUnsafeNames_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::newRow("nobody signed on") << ""
                                          << "MailDoc"
                                          << "k";
        // The dots would lead out of the folder for profiles; the test looks for the stray entry
        // at config/x.
        QTest::newRow("profile outside") << "../x"
                                         << "MailDoc"
                                         << "k";
        QTest::newRow("section with a separator") << "tester"
                                                  << "Mail/Doc"
                                                  << "k";
        QTest::newRow("key with a separator") << "tester"
                                              << "MailDoc"
                                              << "a\\b";
        QTest::newRow("empty key") << "tester"
                                   << "MailDoc"
                                   << "";
    }
    void nobodySignedOnOrUnsafeNames()
    {
        QFETCH(QString, profile);
        QFETCH(QString, section);
        QFETCH(QString, key);
        CProfileReg reg(profile);
        QVERIFY(!reg.WriteProfileInt(section, key, 1));
        // 42 differs from the 1 offered for writing, so a value that had been stored after all
        // would show.
        QCOMPARE(reg.GetProfileInt(section, key, 42), 42);
        QVERIFY(!QFileInfo::exists(TestWorld() + "/config/x"));
    }

    void defaultProfileName()
    {
        CProfileReg::SetDefaultProfileName("alice");
        QCOMPARE(CProfileReg::GetDefaultProfileName(), QString("alice"));
        CProfileReg::SetDefaultProfileName(QString());
        QVERIFY(CProfileReg::GetDefaultProfileName().isEmpty());
    }

    void windowPositionRoundTrip()
    {
        QWidget w;
        w.setGeometry(120, 80, 400, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Taken after the window is exposed, because the window system may have moved or resized
        // it from what was asked.
        const QRect saved = w.geometry();
        QVERIFY(CWindowState("MailDoc", "Test").SaveWindowPosition(&w));
        QCOMPARE(CProfileReg("tester").GetProfileInt("MailDoc", "Test_Width", 0), saved.width());

        QWidget again;
        // A value that is no show state, so the later comparison proves that GetWindowPosition
        // filled it in.
        int show = -1;
        QVERIFY(CWindowState("MailDoc", "Test").GetWindowPosition(&again, &show));
        QCOMPARE(again.geometry(), saved);
        QCOMPARE(show, int(CWindowState::kNormal));
        // Nothing was saved under this name, so the result is false; the show state may be left
        // out by callers that do not need it.
        QVERIFY(!CWindowState("MailDoc", "Never").GetWindowPosition(&again));
        // Nobody signed on: nothing to keep it in.
        CProfileReg::SetDefaultProfileName(QString());
        QVERIFY(!CWindowState("MailDoc", "Test").SaveWindowPosition(&w));
    }

    // A place saved on a larger or removed screen is brought back where it can be seen.
    void fitInto_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("fitted");
        const QRect area(0, 0, 800, 600);
        QTest::newRow("inside") << QRect(10, 10, 100, 100) << QRect(10, 10, 100, 100);
        // The size is kept and only the position moves: the largest left edge that fits is 800 -
        // 100 = 700.
        QTest::newRow("off to the right") << QRect(3000, 10, 100, 100) << QRect(700, 10, 100, 100);
        // Negative positions are raised to the area's own corner, each axis by itself.
        QTest::newRow("above and left") << QRect(-500, -50, 100, 100) << QRect(0, 0, 100, 100);
        // The size is cut to the area first, 1600 by 1200 to 800 by 600, and then 0, 0 is the only
        // position left that fits.
        QTest::newRow("larger than the area") << QRect(50, 50, 1600, 1200) << QRect(0, 0, 800, 600);
    }
    void fitInto()
    {
        QFETCH(QRect, rect);
        QFETCH(QRect, fitted);
        QCOMPARE(CWindowState::FitInto(rect, QRect(0, 0, 800, 600)), fitted);
    }

    // The switch starts as off because init removed the file. It is kept in suite.ini directly in
    // the configuration folder, not in a user's profile.
    void offlineModeIsKept()
    {
        QVERIFY(!GetOfflineMode());
        QVERIFY(SetOfflineMode(true));
        QVERIFY(GetOfflineMode());
        QVERIFY(QFileInfo::exists(QString::fromStdString(SuitePaths::ConfigHome()) + "/suite.ini"));
        QVERIFY(SetOfflineMode(false));
        QVERIFY(!GetOfflineMode());
    }
};

QTEST_MAIN(TstProfileReg)
#include "tst_profilereg.moc"
