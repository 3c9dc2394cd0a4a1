// Mail Settings against a real keyring: every value reaches the profile's configuration, passwords
// reach the keyring only, an empty password field keeps the stored one, and a removed account
// takes its password with it.

#include "config/CMail.h"
#include "config/SuitePaths.h"
#include "host/src/CFontChooser.h"
#include "host/src/CGeneralSettingsPage.h"
#include "host/src/CHostShell.h"
#include "host/src/CIncomingSettingsPage.h"
#include "host/src/CMailSettingsDlg.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"

#include <QDirIterator>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QtTest>

namespace {
const QString kProfile = QStringLiteral("settings");
const std::string kProfileStd = kProfile.toStdString();

// On failure the keyring's error is put into the returned text, so a failing QCOMPARE prints the
// reason in place of the password.
std::string password(const CMailServer& s)
{
    std::string pw, error;
    return s.GetAccountPassword(kProfileStd, pw, &error) ? pw : "<none: " + error + ">";
}

// Searches the configuration and data trees for the raw bytes of the needle. A file that cannot be
// opened counts as not containing it.
bool anyFileContains(const QByteArray& needle)
{
    for (const std::string& root : {SuitePaths::ConfigHome(), SuitePaths::DataHome()}) {
        QDirIterator it(QString::fromStdString(root), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
                return true;
        }
    }
    return false;
}
} // namespace

class TestHostSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CHostShell::AddHostStrings();
        QVERIFY(SuitePaths::MakeDirs(SuitePaths::ProfileConfigDir(kProfileStd)));
    }

    // Qt Test runs the slots in the order of their declaration, and all of them use one profile:
    // the two tests after this one start from the account and passwords saved here.
    void everyValueIsSaved()
    {
        CMailSettingsDlg dlg(kProfile);
        dlg.Incoming()->AddAccount();
        dlg.General()->ReadFont()->SetFont(QStringLiteral("DejaVu Sans Mono"), 115, 1 | 8);
        dlg.General()->WriteFont()->SetFont(QStringLiteral("DejaVu Serif"), 120, 2);
        // Each key names a field of the dialog. The port, security and check interval differ from
        // one another on purpose of the comparison, and smtp.auth is off while a user and password
        // are still given: both must be stored all the same.
        const QVariantMap values{
            {"sendName", "Ann Example"},
            {"address", "ann@example.org"},
            {"markAsRead", true},
            {"markAsReadSeconds", 7},
            {"emptyTrash", true},
            {"cleanInbox", true},
            {"cleanInboxDays", 14},
            {"sound", 2},
            {"soundFile", "/tmp/ding.wav"},
            {"spellCheck", true},
            {"checkDefaultClient", false},
            {"restrictEmail", true},
            {"remoteContentSenders", " News@Example.org\nbad address\n\nnews@example.org\nshop@example.com "},
            {"pop3.host", "pop.example.org"},
            {"pop3.port", 1995},
            {"pop3.security", SEC_STARTTLS},
            {"pop3.user", "ann"},
            {"pop3.password", "pop-secret-1"},
            {"pop3.leaveOnServer", false},
            {"pop3.skipLargerKB", 512},
            {"checkEveryMinutes", 15},
            {"smtp.host", "smtp.example.org"},
            {"smtp.port", 2525},
            {"smtp.security", SEC_NONE},
            {"smtp.auth", false},
            {"smtp.user", "ann-out"},
            {"smtp.password", "smtp-secret-2"}};
        // The returned list must be empty for the values to count as applied; Save is tried after
        // that.
        QCOMPARE(DialogScript::ApplyValues(&dlg, values), QStringList{});
        QVERIFY(dlg.Save());

        // A fresh CMail reads the profile back from disk, so the checks see what was stored and
        // not what the dialog still holds.
        CMail m;
        QVERIFY(m.Load(kProfileStd));
        QCOMPARE(m.GetSendName(), std::string("Ann Example"));
        QCOMPARE(m.GetName(), std::string("ann@example.org"));
        QCOMPARE(m.GetReadPlaintextFontName(), std::string("DejaVu Sans Mono"));
        QCOMPARE(m.GetReadPlaintextFontSize(), 115);
        // The style flags were passed as 1 | 8, which is 9; both bits must survive.
        QCOMPARE(m.GetReadPlaintextFontStyleFlags(), 9);
        QCOMPARE(m.GetWritePlaintextFontName(), std::string("DejaVu Serif"));
        QCOMPARE(m.GetWritePlaintextFontSize(), 120);
        QCOMPARE(m.GetWritePlaintextFontStyleFlags(), 2);
        QVERIFY(m.GetMarkAsRead());
        QCOMPARE(m.GetMarkAsReadSeconds(), 7);
        QVERIFY(m.GetEmptyTrash());
        QVERIFY(m.GetRemoveReadMail());
        QCOMPARE(m.GetRemoveReadMailDays(), 14);
        QCOMPARE(m.GetPlaySound(), 2);
        QCOMPARE(m.GetPlaySoundFile(), std::string("/tmp/ding.wav"));
        QVERIFY(m.GetSpellCheck());
        QVERIFY(!m.GetCheckDefaultMailClient());
        QVERIFY(m.GetRestrictEmail());
        // One address a line, in lower case, once each; a line with a space in it is no address.
        QCOMPARE(m.GetRemoteContentSenders(),
                 (std::vector<std::string>{"news@example.org", "shop@example.com"}));
        // The lookup ignores case too, although the stored address is in lower case.
        QVERIFY(m.IsRemoteContentSender("SHOP@example.com"));
        {
            // A second dialog shows that the cleaned list is what the user gets to see: of five
            // typed lines, two addresses remain, without the outer blanks.
            CMailSettingsDlg again(kProfile);
            QCOMPARE(again.findChild<QPlainTextEdit*>(QStringLiteral("remoteContentSenders"))->toPlainText(),
                     QStringLiteral("news@example.org\nshop@example.com"));
        }
        QCOMPARE(m.GetCheckEveryMinutes(), 15);

        // The profile had no account before, so the one added above must be the only one.
        QCOMPARE(m.GetServers().size(), size_t(1));
        const CMailServer& pop = m.GetServers()[0];
        QVERIFY(!pop.GetAccountName().empty());
        QCOMPARE(pop.GetIncomingServer(), std::string("pop.example.org"));
        QCOMPARE(pop.GetPortNumber(), 1995);
        QCOMPARE(pop.GetSecurity(), SEC_STARTTLS);
        QCOMPARE(pop.GetUserName(), std::string("ann"));
        QVERIFY(!pop.GetLeaveMailOnServer());
        QCOMPARE(pop.GetSkipLargerThanKB(), 512u);
        // Reading the password back first gives the file search below its meaning: the password
        // was stored, just not in a file.
        QCOMPARE(password(pop), std::string("pop-secret-1"));

        const CMailServer& smtp = m.GetOutgoingServer();
        QCOMPARE(smtp.GetRole(), ROLE_OUTGOING_SMTP);
        QCOMPARE(smtp.GetIncomingServer(), std::string("smtp.example.org"));
        QCOMPARE(smtp.GetPortNumber(), 2525);
        QCOMPARE(smtp.GetSecurity(), SEC_NONE);
        QVERIFY(!smtp.GetUseAuthentication());
        QCOMPARE(smtp.GetUserName(), std::string("ann-out"));
        QCOMPARE(password(smtp), std::string("smtp-secret-2"));

        // The literal password text must be in no readable file under the configuration or data
        // root, not only absent from the profile's own directory.
        QVERIFY(!anyFileContains("pop-secret-1"));
        QVERIFY(!anyFileContains("smtp-secret-2"));
    }

    // Only the user name is set here, so both password fields are still empty when Save runs. Save
    // must take that as "unchanged", not as an order to store an empty password.
    void emptyPasswordKeepsTheStoredOne()
    {
        CMailSettingsDlg dlg(kProfile);
        // No row is selected first: the value has to land on the existing account, which the check
        // of GetServers()[0] confirms.
        QCOMPARE(DialogScript::ApplyValues(&dlg, {{"pop3.user", "ann2"}}), QStringList{});
        QVERIFY(dlg.Save());
        CMail m;
        QVERIFY(m.Load(kProfileStd));
        QCOMPARE(m.GetServers()[0].GetUserName(), std::string("ann2"));
        QCOMPARE(password(m.GetServers()[0]), std::string("pop-secret-1"));
        QCOMPARE(password(m.GetOutgoingServer()), std::string("smtp-secret-2"));
    }

    void removedAccountTakesItsPassword()
    {
        CMail before;
        QVERIFY(before.Load(kProfileStd));
        // Taken by value, because the account is needed after it has left the profile: its copy is
        // what asks the keyring for the old password.
        const CMailServer removed = before.GetServers()[0];

        CMailSettingsDlg dlg(kProfile);
        dlg.Incoming()->AccountList()->setCurrentRow(0);
        // The removal and the additions are all made in one dialog and take effect with a single
        // Save, which is where the names and passwords of old and new accounts could get mixed up.
        dlg.Incoming()->RemoveCurrentAccount();
        // A new account never takes the name (and so the password) of the removed one.
        dlg.Incoming()->AddAccount();
        // The values go to the account just added, so each ApplyValues must follow its own
        // AddAccount.
        QCOMPARE(DialogScript::ApplyValues(&dlg, {{"pop3.host", "other.example.org"}}), QStringList{});
        // An account left without a server is no account, and its password goes nowhere.
        dlg.Incoming()->AddAccount();
        QCOMPARE(DialogScript::ApplyValues(&dlg, {{"pop3.password", "orphan-secret"}}), QStringList{});
        QVERIFY(dlg.Save());

        CMail after;
        QVERIFY(after.Load(kProfileStd));
        // One account less one removed plus two added makes two; the one without a server is
        // dropped at Save, which leaves one.
        QCOMPARE(after.GetServers().size(), size_t(1));
        QCOMPARE(after.GetServers()[0].GetIncomingServer(), std::string("other.example.org"));
        QVERIFY(after.GetServers()[0].GetAccountName() != removed.GetAccountName());
        std::string pw;
        // The old account's lookup must fail: its keyring entry has to go, not just its place in
        // the profile.
        QVERIFY(!removed.GetAccountPassword(kProfileStd, pw));
        QVERIFY(!anyFileContains("orphan-secret"));
    }
};

QTEST_MAIN(TestHostSettings)
#include "tst_host_settings.moc"
