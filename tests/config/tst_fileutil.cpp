/*
 * Exercises FileUtil's whole-file read and write against a real temporary folder: which kinds of
 * file are read, which mode a written file gets, and what stays on disk when a write is refused.
 * The tests share that folder, which is emptied before each test and data row, so they can reuse
 * names and compare the complete listing.
 */
#include "config/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

class TestFileUtil : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    std::string Path(const char* name) const { return (m_dir.path() + '/' + name).toStdString(); }
    // The System flag makes the listing include named pipes and dangling links, which the cleanup
    // in init() and the checks for leftovers would otherwise miss.
    QStringList Names() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // QFile::remove handles files, pipes and links but fails on a folder, which then goes to
        // removeRecursively.
        for (const QString& n : Names())
            QVERIFY(QFile::remove(m_dir.filePath(n)) || QDir(m_dir.filePath(n)).removeRecursively());
    }

    // Only a regular file is read whole: a pipe or a device could block or never end.
    void readFileRefusesAllButRegularFiles_data()
    {
        // The error column holds the errno expected from ReadFile; 0 stands for a successful read.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("regular file") << "file" << 0;
        QTest::newRow("missing") << "missing" << ENOENT;
        QTest::newRow("folder") << "folder" << EINVAL;
        QTest::newRow("named pipe without a writer") << "fifo" << EINVAL;
    }
    void readFileRefusesAllButRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        const std::string path = Path("x");
        if (kind == "file") {
            QFile f(QString::fromStdString(path));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 100003 bytes with a distinct ending, so a read that stops early or loses the tail is
            // noticed.
            f.write(QByteArray(100000, 'a') + "end");
        } else if (kind == "folder") {
            QVERIFY(::mkdir(path.c_str(), 0700) == 0);
        } else if (kind == "fifo") {
            QVERIFY(::mkfifo(path.c_str(), 0600) == 0);
        }
        // A marker value: a failed read must leave the caller's string as it was.
        std::string out = "before";
        errno = 0;
        const bool ok = FileUtil::ReadFile(path, out);
        QCOMPARE(ok, error == 0);
        if (ok) {
            QCOMPARE(out, std::string(100000, 'a') + "end");
        } else {
            QCOMPARE(errno, error);
            QCOMPARE(out, std::string("before"));
        }
    }

    void writeFileReplacesWithTheModeAsked()
    {
        const std::string path = Path("conf");
        // Written first with 0644, so the 0600 found below can only come from the second write.
        QVERIFY(FileUtil::WriteFile(path, "old", true, 0644));
        QVERIFY(FileUtil::WriteFile(path, "new", true, 0600));
        std::string text;
        QVERIFY(FileUtil::ReadFile(path, text));
        QCOMPARE(text, std::string("new"));
        struct stat sb
        {
        };
        QVERIFY(::stat(path.c_str(), &sb) == 0);
        // The mask drops the file type bits that st_mode also carries.
        QCOMPARE(sb.st_mode & 07777, mode_t(0600));
        QCOMPARE(Names(), QStringList{"conf"});
    }

    // Without overwrite nothing of that name is replaced, not even a link that points nowhere.
    void writeFileWithoutOverwriteKeepsWhatIsThere()
    {
        const std::string path = Path("saved");
        QVERIFY(FileUtil::WriteFile(path, "first", false));
        QVERIFY(!FileUtil::WriteFile(path, "second", false));
        // Checked before any other call can change errno.
        QCOMPARE(errno, EEXIST);
        std::string text;
        QVERIFY(FileUtil::ReadFile(path, text));
        QCOMPARE(text, std::string("first"));

        const std::string link = Path("dangling");
        // A check that follows the link would find nothing and take the name as free; writing
        // through it would create "nowhere".
        QVERIFY(::symlink(Path("nowhere").c_str(), link.c_str()) == 0);
        QVERIFY(!FileUtil::WriteFile(link, "x", false));
        QVERIFY(!QFile::exists(QString::fromStdString(Path("nowhere"))));
        QCOMPARE(Names(), (QStringList{"dangling", "saved"}));
    }

    // A rename that fails (a folder holds the name) leaves the folder as it was, with no temp file.
    void failedWriteLeavesNoTemporaryFile()
    {
        const std::string path = Path("busy");
        QVERIFY(::mkdir(path.c_str(), 0700) == 0);
        // Something inside the folder, to show afterwards that its content survived.
        QVERIFY(FileUtil::WriteFile(path + "/inside", "keep"));
        QVERIFY(!FileUtil::WriteFile(path, "replacement"));
        QCOMPARE(Names(), QStringList{"busy"});
        std::string text;
        QVERIFY(FileUtil::ReadFile(path + "/inside", text));
        QCOMPARE(text, std::string("keep"));
    }
};

QTEST_GUILESS_MAIN(TestFileUtil)
#include "tst_fileutil.moc"
