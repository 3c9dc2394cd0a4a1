// The child frame's parts: toolbar commands and states, the status bar's panes, the message bar,
// and the remembered window place.
#include "SuiteTestWorld.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CCustomStatusBar.h"
#include "suite/CProfileReg.h"
#include "suite/CResourceManagerBase.h"
#include "suite/CStringTable.h"
#include "suite/CSuiteApp.h"
#include "suite/CVToolBar.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A frame that records the commands it receives and takes its button states from two flags, so a
// test can drive the toolbar from both ends.
class CFrame : public CBaseMDIChildWnd
{
public:
    using CBaseMDIChildWnd::CBaseMDIChildWnd;
    // Returning true reports the command as handled.
    bool OnCommand(std::uint32_t id) override
    {
        commands << id;
        return true;
    }
    // The update asks once per command id, and ids without a rule here keep the state they have.
    void OnUpdateCmdUI(CCmdUI& ui) override
    {
        if (ui.m_nID == 6571)
            ui.Enable(replyEnabled);
        if (ui.m_nID == 6520)
            ui.SetCheck(addressesShown ? 1 : 0);
    }
    QList<std::uint32_t> commands;
    bool replyEnabled = true;
    bool addressesShown = false;
};
} // namespace

class TstFrameBases : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Kept because the string table is static: cleanupTestCase removes it again by the same path
    // it was added with.
    QString m_table;

private slots:
    void initTestCase()
    {
        m_table = m_dir.filePath("strings.tsv");
        // A line holds an id, a tab and the text. The doubled backslash leaves a backslash and an
        // n in the file, which separates the long status text from the short tooltip, as in "Reply
        // to the sender" and "Reply".
        QVERIFY(WriteWhole(m_table, "6571\tReply to the sender\\nReply\n"
                                    "6520\tShow or hide the addresses\\nAddresses\n"
                                    "7701\t0 message(s), 0 unread\n"
                                    "7702\t \n"
                                    "7703\t \n"
                                    "7800\tReady\n"));
        QVERIFY(CStringTable::AddTable(m_table));
    }
    void cleanupTestCase() { CStringTable::RemoveTable(m_table); }

    void toolbarCommandsAndStates()
    {
        CFrame frame(new CBaseDocument); // the frame takes its document with it
        CVToolBar* bar = frame.CreateFrameToolBar("Mail");
        // A frame has one toolbar: the second call returns the existing one and makes nothing new.
        QCOMPARE(frame.CreateFrameToolBar("again"), bar);
        QAction* reply = bar->AddButton(6571, QIcon());
        // The last argument makes this a button that can be checked; without it isChecked below
        // could not become true.
        QAction* addresses = bar->AddButton(6520, QIcon(), 0, true);
        QCOMPARE(reply->toolTip(), QString("Reply"));
        QCOMPARE(reply->statusTip(), QString("Reply to the sender"));
        QCOMPARE(bar->FindButton(6520), addresses);
        QCOMPARE(bar->FindButton(1), nullptr);

        reply->trigger();
        QCOMPARE(frame.commands, QList<std::uint32_t>{6571});
        frame.replyEnabled = false;
        frame.addressesShown = true;
        // Runs the buttons through OnUpdateCmdUI at once, which is needed here because the frame
        // is not shown yet.
        frame.UpdateCommandUI();
        QVERIFY(!reply->isEnabled());
        QVERIFY(addresses->isChecked());
        // While shown, the states follow without being asked.
        frame.replyEnabled = true;
        frame.show();
        // No update is requested this time, so the test waits for the shown frame to refresh the
        // state by itself.
        QTRY_VERIFY(reply->isEnabled());
    }

    void statusBarPanes()
    {
        CFrame frame(new CBaseDocument); // the frame takes its document with it
        CCustomStatusBar* bar = frame.CreateCustomStatusBar();
        // Each pane starts with the string table's text for its id, and its place in this list
        // becomes its index.
        bar->SetIndicators({7701, 7702, 7703});
        QCOMPARE(bar->GetCount(), 3);
        QCOMPARE(bar->GetPaneText(0), QString("0 message(s), 0 unread"));
        bar->SetPaneInfo(0, 7701, CCustomStatusBar::SBPS_NORMAL, 250);
        bar->SetPaneInfo(1, 7702, CCustomStatusBar::SBPS_STRETCH, 0);
        bar->SetPaneInfo(2, 7703, CCustomStatusBar::SBPS_NOBORDERS, 60);
        QCOMPARE(bar->CommandToIndex(7703), 2);
        // Three panes have the indexes 0 to 2, so 3 is just past the end and is refused.
        QVERIFY(!bar->SetPaneText(3, "no such pane"));

        frame.resize(900, 400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The layout settles only after the window is shown, so the first width is waited for and
        // the next ones can be read directly.
        QTRY_COMPARE(bar->GetItemRect(0).width(), 250);
        QCOMPARE(bar->GetItemRect(2).width(), 60);
        // The stretching pane takes what is free, and pane 2 stays at the right after a resize.
        const int stretched = bar->GetItemRect(1).width();
        // Of 900 pixels the fixed panes take 250 + 60 = 310, leaving at most 590; the bound of 400
        // allows for borders and gaps, which depend on the style.
        QVERIFY(stretched > 400);
        frame.resize(700, 400);
        // The window loses 900 - 700 = 200 pixels, and all of them must come out of the stretching
        // pane.
        QTRY_COMPARE(bar->GetItemRect(1).width(), stretched - 200);
        QCOMPARE(bar->GetItemRect(2).width(), 60);
        QVERIFY(bar->GetItemRect(2).left() > bar->GetItemRect(1).right());

        // Text written without update shows at the next redraw.
        QSignalSpy redrawn(bar, &CCustomStatusBar::redrawn);
        QVERIFY(bar->SetPaneText(0, "12 message(s) (3 unread), 2 selected", false));
        // The new text is stored, but the label still shows the old one until Redraw.
        QCOMPARE(bar->GetPaneWidget(0)->text(), QString("0 message(s), 0 unread"));
        bar->Redraw();
        // Exactly one signal: SetPaneText without update must not have sent one of its own.
        QCOMPARE(redrawn.count(), 1);
        QCOMPARE(bar->GetPaneWidget(0)->text(), QString("12 message(s) (3 unread), 2 selected"));

        // The unsigned number selects the overload that looks the text up in the string table; the
        // empty string further down clears the message.
        frame.SetMessageText(7800u);
        QCOMPARE(frame.GetMessageText(), QString("Ready"));
        frame.SetMessageText(QString());
        QCOMPARE(frame.GetMessageText(), QString());
    }

    // 256 colours or fewer pick the low-colour bitmaps.
    void lowColourScreens_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("low");
        QTest::newRow("4 bits") << 4 << true;
        // The limit itself: 8 bits give 256 colours and still count as low.
        QTest::newRow("8 bits") << 8 << true;
        QTest::newRow("16 bits") << 16 << false;
        QTest::newRow("32 bits") << 32 << false;
    }
    void lowColourScreens()
    {
        QFETCH(int, depth);
        QFETCH(bool, low);
        CResourceManagerBase::SetScreenDepthForTesting(depth);
        QCOMPARE(CResourceManagerBase::IsLowColorResolution(), low);
        // Zero ends the override, so the real screen answers again, here and for the tests that
        // follow.
        CResourceManagerBase::SetScreenDepthForTesting(0);
        QCOMPARE(CResourceManagerBase::IsLowColorResolution(),
                 QGuiApplication::primaryScreen()->depth() <= 8);
    }

    // The frame comes back where it was closed, kept inside the MDI area.
    void windowPlaceInTheMdiArea()
    {
        REQUIRE_PRIVATE_WORLD();
        // Window places are stored per user, so a name has to be set before a frame can save or
        // restore one.
        CProfileReg::SetDefaultProfileName("tester");
        CSuiteApp app;
        CBaseMDIFrameWnd main;
        app.SetMainWnd(&main);
        main.resize(1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        auto* doc = new CBaseDocument;
        auto* frame = new CFrame(doc);
        doc->AddFrame(frame);
        // The key must be set before ShowInHost, which puts the frame in the place saved under it.
        frame->SetWindowStateKey("MailDoc", "TestFrame");
        QVERIFY(frame->ShowInHost(true));
        frame->GetOuterWindow()->setGeometry(40, 30, 300, 200);
        // Read back instead of assumed, so the later comparison uses the geometry the sub-window
        // really took.
        const QRect placed = frame->GetOuterWindow()->geometry();
        QPointer<CBaseDocument> guard = doc;
        frame->CloseFrame();
        QTRY_VERIFY(!guard);
        // Closing wrote the place into the section under the key's name plus a suffix, so a width
        // of 300 is found as TestFrame_Width.
        QCOMPARE(CProfileReg("tester").GetProfileInt("MailDoc", "TestFrame_Width", 0), 300);

        auto* doc2 = new CBaseDocument;
        auto* again = new CFrame(doc2);
        doc2->AddFrame(again);
        again->SetWindowStateKey("MailDoc", "TestFrame");
        QVERIFY(again->ShowInHost(true));
        QCOMPARE(again->GetOuterWindow()->geometry(), placed);

        // Saved far outside (a larger screen once): brought inside the area.
        CProfileReg("tester").WriteProfileInt("MailDoc", "TestFrame_X", 5000);
        auto* doc3 = new CBaseDocument;
        auto* third = new CFrame(doc3);
        doc3->AddFrame(third);
        third->SetWindowStateKey("MailDoc", "TestFrame");
        QVERIFY(third->ShowInHost(true));
        const QRect area = main.GetMdiArea()->viewport()->rect();
        // The whole rectangle must lie inside, not just a corner, so an X of 5000 has to be pulled
        // back by the frame's width as well.
        QVERIFY(area.contains(third->GetOuterWindow()->geometry()));
        // Both documents are closed while the main window still exists, because their frames sit
        // in its MDI area.
        doc2->OnCloseDocument();
        doc3->OnCloseDocument();
    }
};

QTEST_MAIN(TstFrameBases)
#include "tst_framebases.moc"
