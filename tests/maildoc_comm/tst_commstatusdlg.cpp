// The Results dialog: which buttons it shows and where, what its buttons do, and that a test can
// answer it.

#include "CommUiTestKit.h"
#include "TestHost.h"
#include "config/CMail.h"
#include "config/CProfile.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/comm/CCommunicationStatusDlg.h"
#include "suite/DialogScript.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {
// A report with large messages skipped and/or a login refused by the own service's server.
TLastCommunicationStatus Trouble(bool skipped, bool serverTrouble)
{
    // The host has capitals, while the setting made in initTestCase is all lower case, so the
    // Support button can appear only if the two names are matched without regard to case.
    TServerCommunicationStatus own =
        ServerRecord("Mail.Own.Example", "carol", 1, serverTrouble ? RE_CONNECT : RE_NONE);
    TServerCommunicationStatus other = ServerRecord("pop.example.org", "alice", 2);
    other.skipped = skipped ? 3 : 0;
    return Report(CK_RECEIVE, {own, other});
}
} // namespace

class TestCommStatusDlg : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Addresses handed to the opener instead of to a browser. QtTest calls init() before each data
    // row, so a count here belongs to one row.
    QList<QUrl> m_opened;

private slots:
    void initTestCase()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(StartComponent("results"));
        QVERIFY(CProfile("results").SetSTR(324, "mail.own.example"));
        // The opener is set on the class, not on one dialog, and it captures this. cleanupTestCase
        // must therefore replace it before the test object goes away.
        CCommunicationStatusDlg::SetUrlOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }
    void cleanupTestCase()
    {
        CCommunicationStatusDlg::SetUrlOpener({});
        MailDocComponent::ShutdownDocComponent();
        m_host.reset();
    }
    void init()
    {
        m_opened.clear();
        // Drops answers a row did not use. The cancel rows of hiddenButtonCannotBePressed end on
        // their first answer and leave the OK behind, which would otherwise answer the next
        // dialog.
        DialogScript::Clear();
    }

    void buttonsByCondition_data()
    {
        QTest::addColumn<bool>("skipped");
        QTest::addColumn<bool>("serverTrouble");
        QTest::newRow("both") << true << true;
        QTest::newRow("skipped only") << true << false;
        QTest::newRow("server trouble only") << false << true;
        QTest::newRow("neither") << false << false;
    }
    void buttonsByCondition()
    {
        QFETCH(bool, skipped);
        QFETCH(bool, serverTrouble);
        const TLastCommunicationStatus status = Trouble(skipped, serverTrouble);
        CCommunicationStatusDlg plain(nullptr); // where the buttons stand before any rule moves them
        CCommunicationStatusDlg dlg(&status);
        QPushButton* large = dlg.Button(CCommunicationStatusDlg::kIdReceiveLarge);
        QPushButton* support = dlg.Button(CCommunicationStatusDlg::kIdSupport);
        QCOMPARE(large, dlg.GetDlgItem(CCommunicationStatusDlg::kIdReceiveLarge));
        QCOMPARE(support, dlg.GetDlgItem(CCommunicationStatusDlg::kIdSupport));
        // The dialog is not shown here, so isVisible() would be false for all its buttons.
        // isHidden() reports just whether the button itself was hidden.
        QVERIFY(!dlg.Button(CCommunicationStatusDlg::kIdOk)->isHidden());
        QCOMPARE(!large->isHidden(), skipped);
        QCOMPARE(!support->isHidden(), serverTrouble);
        const QRect largePlace = plain.Button(CCommunicationStatusDlg::kIdReceiveLarge)->geometry();
        const QRect supportPlace = plain.Button(CCommunicationStatusDlg::kIdSupport)->geometry();
        // Support normally stands to the left of Receive Large. Without this, the move checked
        // next could not be told from no move.
        QVERIFY(supportPlace.right() < largePlace.left());
        // Support takes over the right edge of the missing button and keeps its own size and top.
        // QRect::right() is left + width - 1, hence the + 1: if the large button spans 200 to 299
        // and Support is 80 wide, its left becomes 220 and its right stays 299.
        if (serverTrouble && !skipped)
            QCOMPARE(support->geometry(),
                     QRect(largePlace.right() - supportPlace.width() + 1, supportPlace.top(),
                           supportPlace.width(), supportPlace.height()));
        else
            QCOMPARE(support->geometry(), supportPlace);
        // The large button keeps its place in all four rows, also when it is hidden.
        QCOMPARE(large->geometry(), largePlace);
        // The trouble lines come last exactly when there is trouble.
        QCOMPARE(dlg.Lines().last() == "button below.", serverTrouble);
    }

    void withoutReportShowsTheEmptyReport()
    {
        CCommunicationStatusDlg dlg(nullptr);
        // A null report gives the same two lines as a default-constructed one: the start line with
        // no time and the separator of three spaces.
        QCOMPARE(dlg.Lines(), QStringList({"Last communication started at None.", "   "}));
        QVERIFY(dlg.Button(CCommunicationStatusDlg::kIdReceiveLarge)->isHidden());
        QVERIFY(dlg.Button(CCommunicationStatusDlg::kIdSupport)->isHidden());
        QCOMPARE(dlg.GetDlgItem(CCommunicationStatusDlg::kIdResultsList), dlg.findChild<QListWidget*>());
    }

    void supportOpensOnlyAWebPage_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("opened"); // empty: nothing opened
        QTest::newRow("https") << "https://support.example.org/mail?from=results"
                               << "https://support.example.org/mail?from=results";
        // QUrl lower-cases the scheme when it parses, so a setting in capitals still counts as a
        // web page and arrives as http.
        QTest::newRow("http") << "HTTP://support.example.org/"
                              << "http://support.example.org/";
        QTest::newRow("not set") << ""
                                 << "";
        QTest::newRow("a local file") << "file:///etc/passwd"
                                      << "";
        QTest::newRow("a script") << "javascript:alert(1)"
                                  << "";
        QTest::newRow("a program") << "/usr/bin/xterm"
                                   << "";
        // The scheme alone is not enough: three slashes leave the host empty, and such an address
        // is turned down too.
        QTest::newRow("no host") << "https:///path"
                                 << "";
    }
    void supportOpensOnlyAWebPage()
    {
        QFETCH(QString, setting);
        QFETCH(QString, opened);
        // The setting stays in the profile after a row ends, so each row writes its own value,
        // also the one that expects nothing to open.
        GetMailProfile()->SetSupportPageURL(setting.toStdString());
        // Server trouble is needed to make the Support button visible; a press on it while hidden
        // would be ignored.
        const TLastCommunicationStatus status = Trouble(false, true);
        CCommunicationStatusDlg dlg(&status);
        DialogScript::Push(CCommunicationStatusDlg::kScriptName, CCommunicationStatusDlg::kIdSupport);
        // Support ends the dialog with its own id even when the address is refused, so the result
        // does not tell whether a page opened.
        QCOMPARE(dlg.Run(), int(CCommunicationStatusDlg::kIdSupport));
        QCOMPARE(m_opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(m_opened.first(), QUrl(opened));
    }

    void hiddenButtonCannotBePressed_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("result");
        QTest::newRow("support, hidden")
            << int(CCommunicationStatusDlg::kIdSupport) << int(CCommunicationStatusDlg::kIdOk);
        QTest::newRow("large, hidden")
            << int(CCommunicationStatusDlg::kIdReceiveLarge) << int(CCommunicationStatusDlg::kIdOk);
        QTest::newRow("cancel") << int(CCommunicationStatusDlg::kIdCancel)
                                << int(CCommunicationStatusDlg::kIdCancel);
        // A scripted 0 means the window was closed without a button, which counts as Cancel.
        QTest::newRow("closed by the window") << 0 << int(CCommunicationStatusDlg::kIdCancel);
    }
    void hiddenButtonCannotBePressed()
    {
        QFETCH(int, pressed);
        QFETCH(int, result);
        // A valid page is set on purpose: if the hidden Support button did react, an address would
        // be recorded and the check for an empty list would fail.
        GetMailProfile()->SetSupportPageURL("https://support.example.org/");
        const TLastCommunicationStatus status = Trouble(false, false);
        CCommunicationStatusDlg dlg(&status);
        // A press on a hidden button does nothing; the user's next press, OK, ends the dialog.
        DialogScript::Push(CCommunicationStatusDlg::kScriptName, pressed);
        DialogScript::Push(CCommunicationStatusDlg::kScriptName, CCommunicationStatusDlg::kIdOk);
        QCOMPARE(dlg.Run(), result);
        QVERIFY(m_opened.isEmpty());
        // One Run() counts as one question, even in the rows where the ignored press makes it take
        // a second answer.
        QCOMPARE(DialogScript::TimesAsked(CCommunicationStatusDlg::kScriptName), 1);
    }

    void clickingCloses()
    {
        const TLastCommunicationStatus status = Trouble(true, true);
        CCommunicationStatusDlg dlg(&status);
        // Run() blocks, so the click is queued first and fires once the dialog's event loop is
        // running. No script answer is pushed here; real input has to end the dialog.
        QTimer::singleShot(0, &dlg, [&dlg] {
            QTest::mouseClick(dlg.Button(CCommunicationStatusDlg::kIdOk), Qt::LeftButton);
        });
        QCOMPARE(dlg.Run(), int(CCommunicationStatusDlg::kIdOk));
        // The same dialog object is run a second time, so a finished run must leave it usable.
        QTimer::singleShot(0, &dlg, [&dlg] { QTest::keyClick(&dlg, Qt::Key_Escape); });
        QCOMPARE(dlg.Run(), int(CCommunicationStatusDlg::kIdCancel));
    }

    void picture()
    {
        TLastCommunicationStatus status = Trouble(true, true);
        // The report was built as a receive, so the send half is added by hand: the performed
        // flag, the kind and the count belong together.
        status.sendPerformed = 1;
        status.kind = CK_SEND_AND_RECEIVE;
        status.sent = 2;
        status.startTime = 1709647620;
        status.servers[0].errorText = "Connection refused";
        CCommunicationStatusDlg dlg(&status);
        dlg.show();
        // The window has to be on screen before it is grabbed. The test then checks that the image
        // could be saved; no pixels are compared.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.grab().save("/tmp/results-dialog.png"));
    }
};

QTEST_MAIN(TestCommStatusDlg)
#include "tst_commstatusdlg.moc"
