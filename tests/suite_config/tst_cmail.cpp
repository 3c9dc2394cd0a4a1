/*
 * Exercises how CMail and its CMailServer entries are stored in a profile's mail.conf, working on
 * real files instead of mocks. Most tests build a CMail with MakeFull, save it, load it into a
 * second object and compare the two with COMPARE_MAIL, so a value counts as kept only if it came
 * back through the file. Others write the file by hand to probe the parser, or make reading or
 * writing fail and check what is left on disk. The folders are wiped before each test function and
 * data row, so tests share no state and can run in any order. The last two test functions need no
 * file: they check client names and fallback ports.
 */
#include "PrivateWorld.h"
#include "suite/CMail.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kProfile = "tester";

QString MailFile(const std::string& profile = kProfile)
{
    return QString::fromStdString(SuitePaths::ProfileConfigDir(profile)) + "/mail.conf";
}

// The number n varies the server: odd gives SMTP, even POP3, and n % 3 picks the security.
// MakeServer(text, 5) is thus SMTP with security value 2, port 1005, no authentication and mail
// left on the server. Different numbers give unequal servers, so a mixed-up order shows in a
// comparison.
CMailServer MakeServer(const std::string& text, int n)
{
    CMailServer s(n % 2 ? ROLE_OUTGOING_SMTP : ROLE_INCOMING_POP3);
    s.SetAccountName("acct" + std::to_string(n) + text);
    s.SetIncomingServer("host" + std::to_string(n) + text);
    s.SetPortNumber(1000 + n);
    s.SetSecurity(static_cast<EServerSecurity>(n % 3));
    s.SetUserName("user" + text);
    s.SetUseAuthentication(n % 2 == 0);
    // Unlike the other strings here, this one leaves out text, so it stays the same in every data
    // row.
    s.SetPinnedCertificate("ab" + std::to_string(n) + "cd");
    s.SetLeaveMailOnServer(n % 2 == 1);
    // Above 2147483647, so a reader or writer that went through a signed 32-bit integer would lose
    // the value.
    s.SetSkipLargerThanKB(4000000000u + static_cast<std::uint32_t>(n));
    return s;
}

// Every field away from its default, every string carrying the row's text.
CMail MakeFull(const std::string& text)
{
    CMail m;
    m.SetName("me" + text + "@example.org");
    m.SetSendName("Me " + text);
    m.SetClient(1);
    m.SetCheckDefaultMailClient(false);
    m.SetOfferAccountSetup(false);
    m.SetRestrictEmail(true);
    m.SetEmptyTrash(true);
    m.SetRemoveReadMail(true);
    m.SetRemoveReadMailDays(7);
    m.SetMarkAsRead(false);
    m.SetMarkAsReadSeconds(9);
    m.SetPlaySound(2);
    m.SetPlaySoundFile("/sounds/" + text + ".wav");
    m.SetSpellCheck(true);
    m.SetReadPlaintextFontName("Read " + text);
    m.SetReadPlaintextFontSize(125);
    // Style flags 9 here and 6 for writing share no bit, so mixing up the two fonts is noticed,
    // and together they use all of the bits 1, 2, 4 and 8.
    m.SetReadPlaintextFontStyleFlags(1 | 8);
    m.SetWritePlaintextFontName("Write " + text);
    m.SetWritePlaintextFontSize(90);
    m.SetWritePlaintextFontStyleFlags(2 | 4);
    // Numbers 0 to 2 cover both roles and three security values. Server 1 has the SMTP role
    // although it sits in this list, so the role of a listed server must be stored too.
    m.SetServers({MakeServer(text, 0), MakeServer(text, 1), MakeServer(text, 2)});
    CMailServer out = MakeServer(text, 5);
    out.SetRole(ROLE_OUTGOING_SMTP);
    m.SetOutgoingServer(out);
    m.SetCheckEveryMinutes(15);
    m.SetNotifyOnly(true);
    m.SetSupportPageURL("https://example.org/" + text);
    return m;
}

// Names of the fields that differ, for a failure message that says what was lost.
QStringList Differences(const CMail& a, const CMail& b)
{
    // The profile name is not compared. A loaded CMail can therefore equal a fresh CMail()
    // although Load has given it a profile.
    QStringList d;
// Stringizing the getter puts its name into the failure message. A field added to CMail needs a
// line here and a non-default value in MakeFull, or its loss goes unnoticed.
#define CHECK(getter)                                                                                        \
    do {                                                                                                     \
        if (!(a.getter() == b.getter()))                                                                     \
            d << #getter;                                                                                    \
    } while (false)
    CHECK(GetName);
    CHECK(GetSendName);
    CHECK(GetClient);
    CHECK(GetCheckDefaultMailClient);
    CHECK(GetOfferAccountSetup);
    CHECK(GetRestrictEmail);
    CHECK(GetEmptyTrash);
    CHECK(GetRemoveReadMail);
    CHECK(GetRemoveReadMailDays);
    CHECK(GetMarkAsRead);
    CHECK(GetMarkAsReadSeconds);
    CHECK(GetPlaySound);
    CHECK(GetPlaySoundFile);
    CHECK(GetSpellCheck);
    CHECK(GetReadPlaintextFontName);
    CHECK(GetReadPlaintextFontSize);
    CHECK(GetReadPlaintextFontStyleFlags);
    CHECK(GetWritePlaintextFontName);
    CHECK(GetWritePlaintextFontSize);
    CHECK(GetWritePlaintextFontStyleFlags);
    // Compares length, order and each server, but the message names just the list, not the server
    // that differs.
    CHECK(GetServers);
    CHECK(GetOutgoingServer);
    CHECK(GetCheckEveryMinutes);
    CHECK(GetNotifyOnly);
    CHECK(GetSupportPageURL);
#undef CHECK
    return d;
}

// A macro because QVERIFY2 returns from the function it stands in. Inside a helper function it
// would leave the helper alone, and the test would carry on after a mismatch.
#define COMPARE_MAIL(actual, expected)                                                                       \
    do {                                                                                                     \
        const QStringList diff = Differences(actual, expected);                                              \
        QVERIFY2(diff.isEmpty(), qPrintable("differs in " + diff.join(", ")));                               \
    } while (false)

} // namespace

// Qt Test calls the private slots by itself. A slot ending in _data supplies rows for the slot of
// the same name without that ending, which runs once for each row.
class TestCMail : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs no test function when initTestCase fails, so this check comes before the first
    // wipe of the folders.
    void initTestCase() { REQUIRE_PRIVATE_WORLD(); }
    // Runs before each data row too, so a row cannot pass on the file that the row before it
    // saved.
    void init() { WipeSuiteFolders(); }

    void missingFileGivesDefaults()
    {
        // Starts with non-default values, so Load has to reset the fields and not merely leave
        // them alone.
        CMail m = MakeFull("x");
        QVERIFY(m.Load(kProfile));
        COMPARE_MAIL(m, CMail());
        QCOMPARE(m.GetProfileName(), kProfile);
        QVERIFY(!QFileInfo::exists(MailFile())); // loading creates nothing
        // The outgoing server is SMTP from the start, so its default port is an SMTP port.
        QCOMPARE(m.GetOutgoingServer().GetRole(), ROLE_OUTGOING_SMTP);
        // No port was set, so 465 follows from the SMTP role together with TLS as the default
        // security.
        QCOMPARE(m.GetOutgoingServer().GetPortNumber(), 465);
    }

    // The text lands in nearly every string of MakeFull, and the file holds one key=value pair per
    // line. The rows pick bytes that such a format could cut, trim or read as syntax.
    void roundTripEveryField_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("ascii") << QByteArray("plain");
        QTest::newRow("utf-8") << QByteArray("J\xC3\xB6rg \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x99\x82");
        QTest::newRow("newlines") << QByteArray("one\ntwo\r\nthree\r");
        // Holds a backslash followed by n as two characters, which must not come back as a
        // newline, and ends in a lone backslash, which must not swallow what follows the value.
        QTest::newRow("format characters") << QByteArray("a=b [sec] #not ;comment \\n \\x41 \\");
        // The send name ends with this text, so trimming the value on load would drop the final
        // tab and space.
        QTest::newRow("padding") << QByteArray("  padded\t ");
        QTest::newRow("control bytes") << QByteArray("\x01\x1f\x7f end");
        // Written without escaping, the second line would be read as a name key and the third
        // would open a section.
        QTest::newRow("looks like a key line") << QByteArray("\nname=evil\n[x]\n");
    }
    void roundTripEveryField()
    {
        QFETCH(QByteArray, text);
        const CMail saved = MakeFull(text.toStdString());
        QVERIFY(saved.Save(kProfile));
        CMail loaded;
        QVERIFY(loaded.Load(kProfile));
        COMPARE_MAIL(loaded, saved);
    }

    void saveUsesTheLoadedProfile()
    {
        CMail m;
        QVERIFY(!m.Save()); // never loaded: no profile to write to
        // Profile "second" has no file yet. Load still succeeds and remembers the profile, which
        // is what Save() without an argument needs.
        QVERIFY(m.Load("second"));
        m.SetName("n@example.org");
        QVERIFY(m.Save());
        QVERIFY(QFileInfo::exists(MailFile("second")));
        CMail other;
        QVERIFY(other.Load("second"));
        QCOMPARE(other.GetName(), "n@example.org");
    }

    // A profile name becomes part of a path, so names with a slash and the empty name must be
    // refused. Under profiles/, "../escape" would resolve to escape in the configuration folder
    // and "a/b" would create profiles/a, which are the two paths checked at the end.
    void invalidProfileNamesTouchNothing()
    {
        CMail m = MakeFull("x");
        QVERIFY(!m.Load("../escape"));
        QVERIFY(!m.Save("../escape"));
        QVERIFY(!m.SaveMailClient("a/b"));
        QVERIFY(!m.Save(""));
        const QString cfg = QString::fromStdString(SuitePaths::ConfigHome());
        QVERIFY(!QFileInfo::exists(cfg + "/escape"));
        QVERIFY(!QFileInfo::exists(cfg + "/profiles/a"));
    }

    void removedServersVanish()
    {
        CMail m = MakeFull("x");
        QVERIFY(m.Save(kProfile));
        // Only the server built with number 2 remains. The first save left keys for three servers
        // in the file, so the second must drop the old server keys and not just write the current
        // ones.
        m.GetServers().erase(m.GetServers().begin(), m.GetServers().begin() + 2);
        QVERIFY(m.Save(kProfile));
        CMail loaded;
        QVERIFY(loaded.Load(kProfile));
        QCOMPARE(loaded.GetServers().size(), size_t(1));
        QCOMPARE(loaded.GetServers()[0], m.GetServers()[0]);
        QVERIFY(!ReadWhole(MailFile()).contains("server.1."));
    }

    void sessionPasswordIsNeverWritten()
    {
        CMail m = MakeFull("x");
        m.GetServers()[0].SetSessionPassword("typed-secret-123");
        m.GetOutgoingServer().SetSessionPassword("typed-secret-456");
        QVERIFY(m.Save(kProfile));
        const QByteArray file = ReadWhole(MailFile());
        // Without this, an empty or failed read would satisfy the next check and prove nothing.
        QVERIFY(!file.isEmpty());
        QVERIFY(!file.contains("typed-secret"));
    }

    void saveMailClientWritesOnlyTheClient()
    {
        // Disk and memory hold different text in their strings, so a field that slips from m into
        // the file shows up as a difference. MakeFull sets client 1, hence the change to 0 below.
        QVERIFY(MakeFull("disk").Save(kProfile));
        CMail m = MakeFull("memory");
        m.SetClient(0);
        QVERIFY(m.SaveMailClient(kProfile));
        CMail loaded;
        QVERIFY(loaded.Load(kProfile));
        CMail expected = MakeFull("disk");
        expected.SetClient(0);
        COMPARE_MAIL(loaded, expected);

        // Into a profile without a file: just the client, every other value its default.
        m.SetClient(1);
        QVERIFY(m.SaveMailClient("fresh"));
        // Reuses loaded, which still holds the "disk" values, so this also needs Load to reset
        // what the file does not mention.
        QVERIFY(loaded.Load("fresh"));
        expected = CMail();
        expected.SetClient(1);
        COMPARE_MAIL(loaded, expected);
    }

    void unknownKeysSurviveSave()
    {
        WriteWhole(MailFile(), "# written by a newer version\n"
                               "name=old@example.org\n"
                               "futureOption=a\\nb\n"
                               "server.0.host=pop.example.org\n"
                               "server.0.futureField=the server keys are rewritten whole\n"
                               "\n[Extension]\nkey=value\n");
        CMail m;
        QVERIFY(m.Load(kProfile));
        QCOMPARE(m.GetName(), "old@example.org");
        m.SetName("new@example.org");
        QVERIFY(m.Save());
        const QByteArray file = ReadWhole(MailFile());
        // The unknown value must stay as written, with backslash and n still two characters. The
        // leading newline in the pattern makes sure the key starts its line.
        QVERIFY(file.contains("\nfutureOption=a\\nb\n"));
        QVERIFY(file.contains("[Extension]\nkey=value\n"));
        QVERIFY(!file.contains("old@example.org"));
        // A second load proves that the new name is the one found, and that the rewritten server
        // keys still give one server and no duplicate.
        QVERIFY(m.Load(kProfile));
        QCOMPARE(m.GetName(), "new@example.org");
        QCOMPARE(m.GetServers().size(), size_t(1));
    }

    void garbageLinesAreSkipped()
    {
        // The length is given because the first byte is zero: taken as a C string, the literal
        // would be empty. The 27 bytes are the three odd ones plus 24 characters including the
        // newline.
        QByteArray junk("\x00\xff\xfe garbage without equals\n", 27);
        // Each bad line must cost only itself. The valid keys after the unterminated section still
        // count as top-level ones, and of the server indexes just 3 and 7 are usable, which leaves
        // two servers.
        junk += "=no key\n"
                "[unterminated section\n"
                "name=me@example.org\r\n"             // CRLF line ending
                "removeReadMailDays=abc\n"            // not a number: default stays
                "readFontSize=99999999999999999999\n" // overflow
                "readFontStyle=99\n"                  // no such flags
                "markAsReadSeconds=-4\n"
                "spellCheck=maybe\n"
                "emptyTrash=1\n"
                "server.x.host=bad index\n"
                "server.12345678901.host=huge index\n"
                "server.-1.host=negative index\n"
                "server.7.host=pop.example.org\n"
                "server.7.security=9\n" // out of range: default
                "server.7.port=70000\n"
                "server.3.host=first.example.org\n"
                "outgoing.role=0\n" // the outgoing server stays SMTP
                "outgoing.security=0\n";
        WriteWhole(MailFile(), junk);
        CMail m;
        QVERIFY(m.Load(kProfile));
        // Expected values come from a fresh object, so the checks keep holding if a default
        // changes.
        const CMail d;
        QCOMPARE(m.GetName(), "me@example.org");
        QCOMPARE(m.GetRemoveReadMailDays(), d.GetRemoveReadMailDays());
        QCOMPARE(m.GetReadPlaintextFontSize(), d.GetReadPlaintextFontSize());
        QCOMPARE(m.GetReadPlaintextFontStyleFlags(), d.GetReadPlaintextFontStyleFlags());
        QCOMPARE(m.GetMarkAsReadSeconds(), d.GetMarkAsReadSeconds());
        QCOMPARE(m.GetSpellCheck(), d.GetSpellCheck());
        QCOMPARE(m.GetEmptyTrash(), true);
        // Servers come in the order of their indexes, gaps closed.
        QCOMPARE(m.GetServers().size(), size_t(2));
        QCOMPARE(m.GetServers()[0].GetIncomingServer(), "first.example.org");
        QCOMPARE(m.GetServers()[1].GetIncomingServer(), "pop.example.org");
        QCOMPARE(m.GetServers()[1].GetSecurity(), SEC_TLS);
        // Port 70000 exceeds 65535 and security 9 is no valid value, so both fall back: TLS, and
        // with the POP3 role port 995.
        QCOMPARE(m.GetServers()[1].GetPortNumber(), 995);
        QCOMPARE(m.GetOutgoingServer().GetRole(), ROLE_OUTGOING_SMTP);
        // Port 25 shows that security 0 was accepted while role 0 was not. Had the role been taken
        // over, the default would be POP3's 110.
        QCOMPARE(m.GetOutgoingServer().GetPortNumber(), 25);
    }

    void unreadableFileIsNotOverwritten()
    {
        // A folder where the file should be: it exists and cannot be read as a file (root reads any
        // file whatever its mode, so permissions cannot make this case here).
        QVERIFY(QDir().mkpath(MailFile() + "/inside"));
        // Unlike a missing file, an unreadable one makes Load return false, yet the object is
        // still reset to defaults. Saving must then fail too, since it would replace contents that
        // nobody could read.
        CMail m = MakeFull("x");
        QVERIFY(!m.Load(kProfile));
        COMPARE_MAIL(m, CMail());
        QVERIFY(!m.Save(kProfile));
        QVERIFY(!m.SaveMailClient(kProfile));
        QVERIFY(QFileInfo(MailFile() + "/inside").isDir());
    }

    void saveIsPrivateAndLeavesNoTempFiles()
    {
        // Saves twice, because creating the file and replacing an existing one must both end with
        // tight permissions and no leftovers.
        QVERIFY(MakeFull("x").Save(kProfile));
        QVERIFY(MakeFull("y").Save(kProfile));
        const QDir dir(QString::fromStdString(SuitePaths::ProfileConfigDir(kProfile)));
        // Hidden is included so that a temporary file whose name starts with a dot is seen as
        // well.
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"mail.conf"});
        // Masks out reading and writing by the owner, which Qt reports under both User and Owner.
        // Mode 0600 leaves nothing, while 0644 would leave the read bits of group and others.
        QCOMPARE(QFileInfo(MailFile()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                         QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                 QFileDevice::Permissions());
    }

    // A write that fails half-way (disk full, quota) must leave the old file whole and no temp file:
    // a child process saves under a file-size limit smaller than the new file.
    void failedWriteKeepsTheOldFile()
    {
        const CMail old = MakeFull("old");
        QVERIFY(old.Save(kProfile));
        // Each string filled with this text is 100000 bytes or longer, so a single one already
        // breaks the 50000-byte limit set below.
        const CMail big = MakeFull(std::string(100000, 'n'));
        // The size limit applies to a whole process and its hard part cannot be raised again
        // without privilege. Setting it in a child leaves the remaining tests unaffected.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child must not use QVERIFY or return, or it would go on running the test suite a
        // second time. It leaves through _exit, which skips exit handlers and inherited output
        // buffers, and reports 0 when Save failed as expected.
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN); // make write() fail with EFBIG instead of killing us
            const rlimit limit{50000, 50000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::_exit(big.Save(kProfile) ? 1 : 0);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // WIFEXITED comes first because the exit status means something only after a normal exit.
        // A child killed by a signal fails here as well.
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the failed save was reported as success");

        CMail loaded;
        QVERIFY(loaded.Load(kProfile));
        COMPARE_MAIL(loaded, old);
        const QDir dir(QString::fromStdString(SuitePaths::ProfileConfigDir(kProfile)));
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"mail.conf"});
    }

    void mailClientNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("known");
        QTest::newRow("this component") << 0 << true;
        QTest::newRow("other program") << 1 << true;
        QTest::newRow("unknown") << 2 << false;
        QTest::newRow("negative") << -1 << false;
    }
    void mailClientNames()
    {
        QFETCH(int, index);
        QFETCH(bool, known);
        // An index outside the known clients gives an empty name, so callers can test for that
        // instead of checking the range.
        QCOMPARE(!GetVantoricMailClient(index).empty(), known);
        if (index == 0)
            QCOMPARE(GetVantoricMailClient(0), "vantoric");
        // The second name itself is not fixed here, only that it differs from the first.
        if (index == 1)
            QVERIFY(GetVantoricMailClient(1) != GetVantoricMailClient(0));
    }

    // A configured value of 0 stands for no port, so role and security decide: STARTTLS keeps the
    // plain port for POP3 (110) but moves SMTP from 25 to 587. The last three rows check that a
    // valid port wins over the default, and that 65536, one above the highest port, and -5 count
    // as not configured.
    void defaultPorts_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("security");
        QTest::addColumn<int>("configured");
        QTest::addColumn<int>("expected");
        QTest::newRow("pop3 plain") << int(ROLE_INCOMING_POP3) << int(SEC_NONE) << 0 << 110;
        QTest::newRow("pop3 stls") << int(ROLE_INCOMING_POP3) << int(SEC_STARTTLS) << 0 << 110;
        QTest::newRow("pop3s") << int(ROLE_INCOMING_POP3) << int(SEC_TLS) << 0 << 995;
        QTest::newRow("smtp plain") << int(ROLE_OUTGOING_SMTP) << int(SEC_NONE) << 0 << 25;
        QTest::newRow("smtp starttls") << int(ROLE_OUTGOING_SMTP) << int(SEC_STARTTLS) << 0 << 587;
        QTest::newRow("smtps") << int(ROLE_OUTGOING_SMTP) << int(SEC_TLS) << 0 << 465;
        QTest::newRow("configured wins") << int(ROLE_INCOMING_POP3) << int(SEC_TLS) << 2995 << 2995;
        QTest::newRow("out of range") << int(ROLE_OUTGOING_SMTP) << int(SEC_STARTTLS) << 65536 << 587;
        QTest::newRow("negative") << int(ROLE_INCOMING_POP3) << int(SEC_NONE) << -5 << 110;
    }
    void defaultPorts()
    {
        QFETCH(int, role);
        QFETCH(int, security);
        QFETCH(int, configured);
        QFETCH(int, expected);
        CMailServer s(static_cast<EServerRole>(role));
        s.SetSecurity(static_cast<EServerSecurity>(security));
        s.SetPortNumber(configured);
        QCOMPARE(s.GetPortNumber(), expected);
    }
};

// Creates a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCMail)
#include "tst_cmail.moc"
