// The maileng tool as users and scripts run it: a separate process over the profile's store (the
// test's private XDG folders, which the process inherits).

#include "config/SuitePaths.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "maileng/CPersonList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/time.h>

namespace {
// The code stays at -1 unless the process ends normally, so a tool that did not start, hung or
// crashed cannot be taken for one that returned an exit code.
struct TRun
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Waits for the tool to end before reading, with a limit of 60 seconds. QProcess collects the
// output meanwhile, so a long listing does not block the tool on a full pipe.
TRun Run(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(MB_BINARY_DIR "/bin/maileng"), args);
    TRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Creates missing parent folders first, so callers can name a Maildir path directly. A time of 0
// means that the file keeps the time of writing; a short write counts as failure.
bool WriteFile(const QString& path, const QByteArray& bytes, qint64 mtime = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    // Closed before the time is set, because QFile may still hold buffered bytes and writing them
    // out later would change the modification time again.
    f.close();
    if (mtime == 0)
        return true;
    struct timeval tv[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    return ::utimes(QFile::encodeName(path).constData(), tv) == 0;
}

// Splits tab-separated output into fields. The empty piece after the last line break is dropped,
// but empty fields within a line are kept, so a column keeps its index even when the one before it
// is blank.
QList<QByteArrayList> Rows(const QByteArray& tsv)
{
    QList<QByteArrayList> rows;
    for (const QByteArray& line : tsv.split('\n'))
        if (!line.isEmpty())
            rows << line.split('\t');
    return rows;
}

// Three entries in the form the tool writes them, so an export must give back these very bytes:
// quoted From lines, a CRLF message, a subject with a backslash.
const QByteArray kMboxEntries[] = {
    "From alice@example.org Mon Jan  1 10:00:00 2024\n",
    QByteArray(
        "From: Alice <alice@example.org>\nTo: Bob <bob@example.org>, carol@example.org\nSubject: first\n"
        "Date: Mon, 1 Jan 2024 12:00:00 +0200\n\nHello\n>From the quoted line\n>>From deeper\n\n"),
    "From bob@example.org Tue Jan  2 10:00:00 2024\n",
    "From: bob@example.org\r\nSubject: crlf\r\nDate: Tue, 2 Jan 2024 10:00:00 +0000\r\n\r\nline\r\n\n",
    "From carol@example.org Wed Jan  3 10:00:00 2024\n",
    "From: carol@example.org\nSubject: back\\slash\n\nx\n\n",
};
// What the store must hold of each entry (unquoted, without the separating blank line).
const QByteArray kMboxSources[] = {
    "From: Alice <alice@example.org>\nTo: Bob <bob@example.org>, carol@example.org\nSubject: first\n"
    "Date: Mon, 1 Jan 2024 12:00:00 +0200\n\nHello\nFrom the quoted line\n>From deeper\n",
    "From: bob@example.org\r\nSubject: crlf\r\nDate: Tue, 2 Jan 2024 10:00:00 +0000\r\n\r\nline\r\n",
    "From: carol@example.org\nSubject: back\\slash\n\nx\n",
};

// Has a plain part, an HTML part and an attachment with different contents, so each form of "show"
// can be told apart by what it prints.
const QByteArray kRichMessage =
    "From: Dora <dora@example.org>\nTo: eve@example.org\nSubject: with attachment\nMIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=X\n\n--X\nContent-Type: multipart/alternative; boundary=Y\n\n"
    "--Y\nContent-Type: text/plain; charset=utf-8\n\nplain part\n--Y\nContent-Type: text/html; "
    "charset=utf-8\n\n"
    "<p><b>html part</b></p>\n--Y--\n--X\nContent-Type: application/pdf; name=\"report.pdf\"\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\nContent-Transfer-Encoding: "
    "base64\n\nJVBERi0=\n--X--\n";

// Joins the separator lines and the quoted messages in order. The result serves both as the file
// to import and as the bytes an export must produce.
QByteArray Mbox()
{
    QByteArray out;
    for (const QByteArray& part : kMboxEntries)
        out += part;
    return out;
}

// Builds a message without a Date header, so its listed date has to come from elsewhere. The
// subject is repeated in the body.
QByteArray Simple(const QByteArray& from, const QByteArray& subject)
{
    return "From: " + from + "\nTo: me@example.org\nSubject: " + subject + "\n\nbody of " + subject + "\n";
}
} // namespace

class TestMaileng : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_mbox, m_maildir, m_eml;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Folder counts straight from the engine (opened only while no tool process runs).
    std::uint32_t Total(const std::string& profile, const std::string& folderPath)
    {
        CMailEngine engine;
        // The value 9999 stands for a failure. It is far above the counts used in these tests, so
        // a compare with an expected count fails visibly instead of passing as 0.
        if (engine.OpenProfile(profile) != OPR_OPEN)
            return 9999;
        const FolderID id = engine.GetMailFolderTree()->FindFolderByPath(folderPath);
        std::uint32_t total = 0, unread = 0;
        if (!engine.GetMailFolderTree()->GetMessageCounts(id, total, unread))
            return 9999;
        return total;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_mbox = Path("in.mbox");
        QVERIFY(WriteFile(m_mbox, Mbox()));
        // Delivery times in file times, names and flags as mail programs leave them; no Date
        // headers, so the list shows the received date that comes from the file.
        m_maildir = Path("Maildir");
        QVERIFY(
            WriteFile(m_maildir + "/new/1700000000.A.host", Simple("m1@example.org", "new one"), 1700000000));
        QVERIFY(WriteFile(m_maildir + "/cur/1700000100.B.host:2,S", Simple("m2@example.org", "seen"),
                          1700000100));
        QVERIFY(WriteFile(m_maildir + "/cur/1700000200.C.host:2,RS", Simple("m3@example.org", "replied"),
                          1700000200));
        // A name with a leading dot in cur/ is not a message, and the next file, in tmp/, is still
        // being delivered. Neither may be imported, so this Maildir yields three messages.
        QVERIFY(WriteFile(m_maildir + "/cur/.hidden", "not mail"));
        QVERIFY(WriteFile(m_maildir + "/tmp/1700000300.D.host", Simple("m4@example.org", "half delivered")));
        m_eml = Path("rich.eml");
        QVERIFY(WriteFile(m_eml, kRichMessage));
    }

    void importsMboxMaildirAndMessageFiles()
    {
        const TRun r = Run({"--profile", "imp", "import", m_mbox, m_maildir, m_eml});
        QCOMPARE(r.code, 0);
        // Three messages from the mbox, three from the Maildir and the one message file make 7.
        QCOMPARE(r.out, QByteArray("imported 7, failed 0\n"));
        QCOMPARE(r.err, QByteArray()); // no terminal: no progress bar

        const TRun list = Run({"--profile", "imp", "list", "Inbox"});
        QCOMPARE(list.code, 0);
        const auto rows = Rows(list.out);
        QCOMPARE(rows.size(), 7);
        // The fixed width of eight fields is checked first because the code below picks columns by
        // index. In the first row the header time 12:00 +0200 must come out as 10:00 in UTC.
        for (const auto& row : rows)
            QCOMPARE(row.size(), 8);
        // id, state, unread, has-attachments, from, to, subject, date (UTC)
        QCOMPARE(rows[0].mid(1), (QByteArrayList{"ordinary", "1", "0", "Alice <alice@example.org>",
                                                 "Bob <bob@example.org>, carol@example.org", "first",
                                                 "2024-01-01T10:00:00Z"}));
        // The stored subject has one backslash and the listing doubles it. The four in this
        // literal are two characters of output.
        QCOMPARE(rows[2][6], QByteArray("back\\\\slash"));
        // Maildir order by delivery; new/ is unread, the S flag means read.
        QCOMPARE(rows[3].mid(2, 1) + rows[3].mid(6),
                 (QByteArrayList{"1", "new one", "2023-11-14T22:13:20Z"}));
        // Takes the unread column and the subject together, so a flag given to the wrong message
        // shows up.
        QCOMPARE(rows[4].mid(2, 1) + rows[4].mid(6, 1), (QByteArrayList{"0", "seen"}));
        QCOMPARE(rows[5].mid(2, 1) + rows[5].mid(6, 1), (QByteArrayList{"0", "replied"}));
        QCOMPARE(rows[6].mid(3, 1) + rows[6].mid(6, 1), (QByteArrayList{"1", "with attachment"}));

        const TRun folders = Run({"--profile", "imp", "folders"});
        QCOMPARE(folders.code, 0);
        const auto frows = Rows(folders.out);
        QCOMPARE(frows.size(), 7);
        QCOMPARE(frows[0].mid(1), (QByteArrayList{"root", "", "MailBox", "0", "0"}));
        // The parent column must hold the root's id. Of the 7 messages 5 are unread: three from
        // the mbox, one from new/ and the message file; the two with the S flag are read.
        QCOMPARE(frows[1].mid(1), (QByteArrayList{"inbox", frows[0][0], "Inbox", "7", "5"}));
    }

    void exportGivesBackTheImportedBytes()
    {
        // A profile of its own, so the Inbox holds just these three messages and the rows line up
        // with the entries.
        QCOMPARE(Run({"--profile", "rt", "import", m_mbox}).code, 0);
        const TRun list = Run({"--profile", "rt", "list", "Inbox"});
        const auto rows = Rows(list.out);
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // The source must come without the mbox wrapping: one ">" less before quoted From
            // lines and no separating blank line, while the CRLF line ends of the second message
            // stay.
            const TRun src = Run({"--profile", "rt", "show", "Inbox", rows[i][0], "--source"});
            QCOMPARE(src.code, 0);
            QCOMPARE(src.out, kMboxSources[i]);
        }

        const QString out = Path("rt-out.mbox");
        const TRun e = Run({"--profile", "rt", "export", "Inbox", "--mbox", out});
        QCOMPARE(e.code, 0);
        QCOMPARE(e.out, QByteArray("exported 3\n"));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Export has to put back what import took off, including the From separator lines, so
        // sender and time of each separator must have been kept in the store.
        QCOMPARE(f.readAll(), Mbox());
        f.close();

        // With "-" the mailbox itself goes to standard output, so the count moves to standard
        // error and does not end up inside the mail data.
        const TRun toStdout = Run({"--profile", "rt", "export", "Inbox", "--mbox", "-"});
        QCOMPARE(toStdout.out, Mbox());
        QCOMPARE(toStdout.err, QByteArray("exported 3\n"));

        // An existing file is never replaced.
        QVERIFY(WriteFile(out, "keep me"));
        const TRun again = Run({"--profile", "rt", "export", "Inbox", "--mbox", out});
        // Besides the exit code, the old content must be intact, and no partly written file named
        // after the target with a further suffix may be left beside it.
        QCOMPARE(again.code, 1);
        QVERIFY(again.err.contains("exists"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
        QCOMPARE(QDir(m_dir.path()).entryList({"rt-out.mbox.*"}), QStringList());
    }

    void showsEachForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("exact");
        QTest::newRow("source") << "--source" << kRichMessage << true;
        // The columns are index, name, type and decoded size. Eight base64 characters with one "="
        // at the end stand for 3 + 2 = 5 bytes.
        QTest::newRow("attachments") << "--attachments" << QByteArray("0\treport.pdf\tapplication/pdf\t5\n")
                                     << true;
        QTest::newRow("text") << "--text" << QByteArray("plain part") << false;
        QTest::newRow("html") << "--html" << QByteArray("<b>html part</b>") << false;
        QTest::newRow("readable") << "" << QByteArray("Subject: with attachment\n") << false;
    }
    void showsEachForm()
    {
        QFETCH(QString, form);
        QFETCH(QByteArray, expected);
        QFETCH(bool, exact);
        // The function runs once per row, but the import must happen once. The flag keeps the
        // Inbox at a single message across the rows.
        static bool imported = false;
        if (!imported) {
            QCOMPARE(Run({"--profile", "show", "import", m_eml}).code, 0);
            imported = true;
        }
        // QList's value returns an empty default when the listing has no rows, so a failed listing
        // leads to a failed compare below and not to an access out of range.
        const QByteArray id = Rows(Run({"--profile", "show", "list", "Inbox"}).out).value(0).value(0);
        QStringList args{"--profile", "show", "show", "Inbox", id};
        if (!form.isEmpty())
            args << form;
        const TRun r = Run(args);
        QCOMPARE(r.code, 0);
        if (exact)
            QCOMPARE(r.out, expected);
        else
            QVERIFY2(r.out.contains(expected), r.out.constData());
        if (form.isEmpty())
            QVERIFY(r.out.contains("plain part"));
    }

    void resolvesFolderPathsAndIds_data()
    {
        QTest::addColumn<QString>("folderArg");
        QTest::addColumn<QString>("folder"); // path of the folder that must get the message; empty: none
        QTest::newRow("top-level name") << "Inbox"
                                        << "Inbox";
        QTest::newRow("nested, slashes at the ends") << "/Inbox/Work/"
                                                     << "Inbox/Work";
        QTest::newRow("deeper") << "Inbox/Work/Deep"
                                << "Inbox/Work/Deep";
        // The rows cannot know the ids, which exist once the folders are made. A "#" entry is a
        // placeholder that the test replaces with the real number.
        QTest::newRow("id") << "#Inbox/Work/Deep"
                            << "Inbox/Work/Deep";
        QTest::newRow("a name that looks like an id wins") << "#=3"
                                                           << "3";
        QTest::newRow("names are exact") << "inbox"
                                         << "";
        QTest::newRow("unknown child") << "Inbox/Nope"
                                       << "";
        QTest::newRow("unknown id") << "987654"
                                    << "";
    }
    void resolvesFolderPathsAndIds()
    {
        QFETCH(QString, folderArg);
        QFETCH(QString, folder);
        // Set up by the first row and kept for the rest. The engine lives in the inner block, so
        // the profile is closed again before the tool opens it.
        static FolderID deep = INVALID_FOLDER_ID, three = INVALID_FOLDER_ID;
        if (deep == INVALID_FOLDER_ID) {
            CMailEngine engine;
            QCOMPARE(engine.OpenProfile("res"), OPR_OPEN);
            CMailFolderTree* tree = engine.GetMailFolderTree();
            const TFolderInfo* work = nullptr;
            const TFolderInfo* info = nullptr;
            QVERIFY(tree->CreateNewFolder(tree->GetInboxFolderID(), "Work", &work));
            QVERIFY(tree->CreateNewFolder(work->id, "Deep", &info));
            deep = info->id;
            // A top-level folder named after an existing id that is not its own.
            const FolderID taken = tree->GetTrashFolderID();
            // The name is a number that is also the id of the Trash. If the argument were tried as
            // an id first, the message would land there and the count of this folder would not
            // grow.
            QVERIFY(tree->CreateNewFolder(tree->GetRootFolderID(), std::to_string(taken), &info));
            QVERIFY(info->id != taken);
            three = taken;
        }
        if (folderArg == "#Inbox/Work/Deep")
            folderArg = QString::number(deep);
        if (folderArg == "#=3") {
            // Both the argument and the expected path become the same number, since the folder's
            // name is what has to match.
            folderArg = QString::number(three);
            folder = folderArg;
        }
        const std::string target = folder.toStdString();
        // Earlier rows have already added to some of these folders, such as Inbox/Work/Deep, which
        // is also reached by id. So the test asks for one more than before and not for a fixed
        // total.
        const std::uint32_t before = folder.isEmpty() ? 0 : Total("res", target);
        const TRun r = Run({"--profile", "res", "import", "--folder", folderArg, m_eml});
        if (folder.isEmpty()) {
            QCOMPARE(r.code, 4);
            QVERIFY(r.err.contains("no folder"));
            return;
        }
        QCOMPARE(r.code, 0);
        QCOMPARE(Total("res", target), before + 1);
        // Reading through the same argument must reach the same folder: one line per message, so
        // the line breaks equal the count.
        QCOMPARE(Run({"--profile", "res", "list", folderArg}).out.count('\n'), qsizetype(before + 1));
    }

    // Bytes changed on the disk inside the database (which SQLite's own check does not read):
    // verify names the message by folder and id and fails, show refuses the damaged source
    // rather than printing garbage, the others still read.
    void verifyFindsDamagedSources()
    {
        const QString mail = Path("marked.eml"), other = Path("other.eml");
        // The marker makes the message easy to find in the raw database file. It is imported
        // second, so it is the second row of the listing.
        QVERIFY(WriteFile(mail, Simple("d@example.org", "to be damaged") + "MARKER-OF-THE-DAMAGED-ONE\r\n"));
        QVERIFY(WriteFile(other, Simple("e@example.org", "stays sound")));
        QCOMPARE(Run({"--profile", "dmg", "import", other, mail}).code, 0);
        TRun clean = Run({"--profile", "dmg", "verify"});
        QCOMPARE(clean.code, 0);
        QCOMPARE(clean.out, QByteArray("2 message(s) verified, 0 damaged\n"));
        const auto rows = Rows(Run({"--profile", "dmg", "list", "Inbox"}).out);
        QCOMPARE(rows.size(), 2);

        QFile db(QString::fromStdString(SuitePaths::ProfileDataDir("dmg") + "/mailstore.db"));
        QVERIFY(db.open(QIODevice::ReadWrite));
        // Searches the database file alone, so the message has to be in it as plain bytes and not
        // just in the write-ahead log.
        const QByteArray bytes = db.readAll();
        const qsizetype at = bytes.indexOf("MARKER-OF-THE-DAMAGED-ONE");
        QVERIFY(at > 0);
        // Six letters change from upper to lower case in place. The length and all other bytes
        // stay the same, so nothing but a check of the content can notice.
        QVERIFY(db.seek(at) && db.write("marker") == 6);
        db.close();

        const TRun r = Run({"--profile", "dmg", "verify"});
        QCOMPARE(r.code, 1);
        // The damaged message still counts as verified, and the sound one gets no line of its own.
        QCOMPARE(r.out, "damaged\tInbox\t" + rows[1][0] + "\n2 message(s) verified, 1 damaged\n");
        const TRun show = Run({"--profile", "dmg", "show", "Inbox", rows[1][0], "--source"});
        // The exit code, an empty standard output and the message on standard error together show
        // that no part of the damaged source was printed.
        QCOMPARE(show.code, 1);
        QVERIFY(show.out.isEmpty());
        QVERIFY2(show.err.contains("cannot be read"), show.err.constData());
        QCOMPARE(Run({"--profile", "dmg", "show", "Inbox", rows[0][0], "--source"}).code, 0);
    }

    // The disk holding the profile fills up: every command that only reads still works, the one
    // that writes fails naming the cause, nothing is left half-written beside the databases, and
    // once there is space again writing works again. A real full disk: a small tmpfs.
    void fullDiskStillReads()
    {
        QTemporaryDir tmp;
        const QString mnt = tmp.filePath("disk");
        QVERIFY(QDir().mkpath(mnt));
        QProcess mount;
        // The size of 4 MiB leaves room for the first import and still fills quickly. Mounting
        // needs rights that many machines do not give a test, hence the skip below.
        mount.start("mount", {"-t", "tmpfs", "-o", "size=4m", "tmpfs", mnt});
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0)
            QSKIP("a small file system cannot be mounted here (needs root and mount)");
        // A failed check returns from the function early, so a destructor does the unmounting. It
        // is declared after the temporary folder and so runs before that folder is removed.
        struct Unmount
        {
            QString at;
            ~Unmount() { QProcess::execute("umount", {at}); }
        } unmount{mnt};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Moves the data folder for the tool's processes alone; this process keeps its own
        // environment, and the configuration folder stays where it was.
        env.insert("XDG_DATA_HOME", mnt);
        const auto run = [&](const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(MB_BINARY_DIR "/bin/maileng"), QStringList{"--profile", "full"} + args);
            TRun r;
            if (p.waitForFinished(60000)) {
                r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
                r.out = p.readAllStandardOutput();
                r.err = p.readAllStandardError();
            }
            return r;
        };
        QCOMPARE(run({"import", m_eml}).code, 0);
        // Kept as the reference: the listing on the full disk has to give the same bytes.
        const QByteArray listed = run({"list", "Inbox"}).out;
        QCOMPARE(listed.count('\n'), 1);
        {
            QFile filler(mnt + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(qsizetype{64} * 1024, 'f');
            // Writes blocks of 64 KiB until the disk refuses one. The flush is needed because
            // QFile buffers, and an error would otherwise surface later or not at all.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        const QString dataDir = mnt + "/vantoric/profiles/full";
        // Taken once the disk is full and compared after the failed import, so a temporary or
        // journal file left behind by that import would show as an extra name.
        const QStringList files = QDir(dataDir).entryList(QDir::Files, QDir::Name);

        const TRun folders = run({"folders"});
        QCOMPARE(folders.code, 0);
        // The command succeeds, yet it has to warn on standard error that the disk is full.
        QVERIFY2(folders.err.contains("no space left"), folders.err.constData());
        QCOMPARE(run({"list", "Inbox"}).out, listed);
        const QByteArray id = Rows(listed).value(0).value(0);
        QCOMPARE(run({"show", "Inbox", id, "--source"}).out, kRichMessage);
        const TRun import = run({"import", m_eml});
        QCOMPARE(import.code, 1);
        QVERIFY2(import.err.contains("could not be stored (no space left on the disk)"),
                 import.err.constData());
        QCOMPARE(QDir(dataDir).entryList(QDir::Files, QDir::Name), files);

        QVERIFY(QFile::remove(mnt + "/filler"));
        QCOMPARE(run({"import", m_eml}).code, 0);
        // Two messages: the first import and the one just made. The attempt on the full disk must
        // not have left a third.
        QCOMPARE(run({"list", "Inbox"}).out.count('\n'), 2);
    }

    void reportsErrors_data()
    {
        // The codes follow one scheme: 0 for help, 1 for work that failed, 2 for a wrong command
        // line, 3 for an unusable profile and 4 for a folder or message that does not exist.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("text"); // in stdout or stderr
        QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("Usage: maileng");
        QTest::newRow("command help") << QStringList{"list", "--help"} << 0 << QByteArray("Usage: maileng");
        QTest::newRow("no command") << QStringList{} << 2 << QByteArray("no command");
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << QByteArray("unknown command");
        QTest::newRow("profile without name") << QStringList{"--profile"} << 2 << QByteArray("needs a NAME");
        QTest::newRow("unusable profile name")
            << QStringList{"--profile", "a/b", "folders"} << 3 << QByteArray("not a valid profile name");
        QTest::newRow("list without folder") << QStringList{"list"} << 2 << QByteArray("needs one FOLDER");
        QTest::newRow("unknown folder")
            << QStringList{"list", "Nope"} << 4 << QByteArray("no folder \"Nope\"");
        QTest::newRow("unknown message")
            << QStringList{"show", "Inbox", "999"} << 4 << QByteArray("no message 999");
        QTest::newRow("message id not a number")
            << QStringList{"show", "Inbox", "x1"} << 2 << QByteArray("not a message id");
        QTest::newRow("two forms") << QStringList{"show", "Inbox", "1", "--text", "--html"} << 2
                                   << QByteArray("one of");
        QTest::newRow("import without path") << QStringList{"import"} << 2 << QByteArray("at least one PATH");
        QTest::newRow("unknown import option")
            << QStringList{"import", "--bogus", "x"} << 2 << QByteArray("unknown option --bogus");
        QTest::newRow("missing file")
            << QStringList{"import", "$DIR/missing.mbox"} << 1 << QByteArray("missing.mbox: No such file");
        QTest::newRow("folder that is not a maildir")
            << QStringList{"import", "$DIR/plain"} << 1 << QByteArray("not a maildir");
        QTest::newRow("into the Outbox")
            << QStringList{"import", "--folder", "Outbox", "$DIR/rich.eml"} << 1 << QByteArray("Outbox");
        QTest::newRow("export without file")
            << QStringList{"export", "Inbox"} << 2 << QByteArray("--mbox FILE");
    }
    void reportsErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QByteArray, text);
        // An existing but empty folder for the "not a maildir" row. Creating it again for the
        // other rows does no harm.
        QDir().mkpath(Path("plain"));
        args.replaceInStrings("$DIR", m_dir.path());
        // The rows that bring their own --profile have it after this one, so the later option must
        // be the one that counts: "a/b" is refused although "err" is a valid name.
        const TRun r = Run(QStringList{"--profile", "err"} + args);
        QCOMPARE(r.code, code);
        QVERIFY2((r.out + r.err).contains(text), (r.out + r.err).constData());
        // A source that cannot be read is one failure of the import, not the end of it.
        if (QByteArray(QTest::currentDataTag()) == "missing file" ||
            QByteArray(QTest::currentDataTag()) == "folder that is not a maildir")
            QCOMPARE(r.out, QByteArray("imported 0, failed 1\n"));
    }

    void failedMessagesAreCountedAndTheRestImported_data()
    {
        QTest::addColumn<bool>("filter");
        QTest::newRow("bulk") << false;
        QTest::newRow("through the filters") << true;
    }
    void failedMessagesAreCountedAndTheRestImported()
    {
        QFETCH(bool, filter);
        const QString dir = Path(filter ? "broken-f" : "broken-b");
        QVERIFY(WriteFile(dir + "/cur/1.x:2,S", Simple("a@example.org", "good one"), 1700000000));
        // An empty file sits between two good messages, so the second good one is reached only if
        // the import goes on after the failure.
        QVERIFY(WriteFile(dir + "/cur/2.x:2,S", "", 1700000001));
        QVERIFY(WriteFile(dir + "/new/3.x", Simple("b@example.org", "good two"), 1700000002));
        // Each row has its own profile and folder, otherwise the second run would find the first
        // run's messages and the total of 2 would not hold.
        const std::string profile = filter ? "brokenf" : "brokenb";
        QStringList args{"--profile", QString::fromStdString(profile), "import", dir};
        // Position 3 lies behind "--profile", the name and "import", so the option lands right
        // before the folder.
        if (filter)
            args.insert(3, "--filter");
        const TRun r = Run(args);
        // One failure is enough for exit code 1, even though the other messages were stored.
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QByteArray("imported 2, failed 1\n"));
        QVERIFY2(r.err.contains("2.x:2,S: empty or unreadable"), r.err.constData());
        QCOMPARE(Total(profile, "Inbox"), 2u);
    }

    void filterSendsBlockedSendersToJunk()
    {
        {
            CMailEngine engine;
            QCOMPARE(engine.OpenProfile("flt"), OPR_OPEN);
            PersonID id;
            // The sender is blocked in the profile before any import. The block around the engine
            // closes the profile so that the tool process finds the entry in the store.
            QVERIFY(engine.GetBlockedSenderList()->AddPerson("Spammer", "spam@example.org", id));
        }
        QVERIFY(WriteFile(Path("spam.eml"), Simple("Spammer <spam@example.org>", "buy now")));
        QVERIFY(WriteFile(Path("ham.eml"), Simple("friend@example.org", "hello")));
        const TRun r = Run({"--profile", "flt", "import", "--filter", Path("spam.eml"), Path("ham.eml")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QByteArray("imported 2, failed 0\n"));
        QCOMPARE(Rows(Run({"--profile", "flt", "list", "Junk"}).out).value(0).value(6),
                 QByteArray("buy now"));
        // Just the message from the other sender may be here; a copy of the blocked one would make
        // two rows.
        const auto inbox = Rows(Run({"--profile", "flt", "list", "Inbox"}).out);
        QCOMPARE(inbox.size(), 1);
        QCOMPARE(inbox[0][6], QByteArray("hello"));
    }

    // The store a killed import leaves behind opens and holds whole messages, in order.
    void killedImportLeavesWholeMessages()
    {
        // At about 460 bytes each this makes some 9 MB of mail, enough for the import to be still
        // running when the log passes the 1 MiB awaited below.
        constexpr int kCount = 20000;
        QByteArray mbox;
        std::vector<std::string> sources;
        for (int i = 0; i < kCount; ++i) {
            const QByteArray n = QByteArray::number(i);
            // Number and fill letter depend on the index, so message 27 is full of "b" and ends
            // with "end 27". A message that is cut short, missing or out of place differs from its
            // source.
            const QByteArray raw = "From: k" + n + "@example.org\nSubject: message " + n + "\n\n" +
                                   QByteArray(400, static_cast<char>('a' + i % 26)) + "\nend " + n + "\n";
            sources.push_back(raw.toStdString());
            mbox += "From k@example.org Mon Jan  1 00:00:00 2024\n" + raw + "\n";
        }
        QVERIFY(WriteFile(Path("kill.mbox"), mbox));
        // The write-ahead log that SQLite keeps beside the database. Its growth shows from outside
        // that the import has begun to write.
        const QString wal = QString::fromStdString(SuitePaths::ProfileDataDir("kill")) + "/mailstore.db-wal";

        QProcess p;
        p.start(QStringLiteral(MB_BINARY_DIR "/bin/maileng"),
                {"--profile", "kill", "import", Path("kill.mbox")});
        QVERIFY(p.waitForStarted());
        // Killed once the first transactions are in the log, while the import still runs.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(wal).size() > (1 << 20) || p.state() == QProcess::NotRunning,
                                 30000);
        // On Unix this is a signal the process cannot handle, so it gets no chance to tidy up.
        // Waiting afterwards makes sure it is gone before the engine opens the same store.
        p.kill();
        p.waitForFinished();

        CMailEngine engine;
        QCOMPARE(engine.OpenProfile("kill"), OPR_OPEN);
        CMessageMgr* mgr = engine.GetMessageMgr();
        const FolderID inbox = engine.GetMailFolderTree()->GetInboxFolderID();
        const std::vector<MessageID> ids = mgr->GetMessageIDs(inbox);
        QVERIFY(ids.size() <= sources.size());
        // Not a failure: if the machine was fast enough to finish, the checks below still hold,
        // but the note tells that the interruption was not exercised.
        if (ids.size() == sources.size())
            qInfo("the import finished before it could be killed");
        for (std::size_t i = 0; i < ids.size(); ++i) {
            std::string raw;
            QVERIFY(mgr->GetRawMessage(inbox, ids[i], raw));
            // Message i in the store must be source i, so what survived is an unbroken run from
            // the start, with no gap and no partial text.
            QCOMPARE(raw, sources[i]);
        }
    }
};

QTEST_GUILESS_MAIN(TestMaileng)
#include "tst_maileng.moc"
