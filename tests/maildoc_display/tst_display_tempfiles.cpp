// Temporary files of an owner, and the list of files to delete at the component's next start.

#include "maildoc/display/CTempFileCreator.h"
#include "maildoc/display/DeleteFileAtNextBoot.h"
#include "suite/CProfileReg.h"

#include <QStandardPaths>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// A list file that is missing or cannot be opened reads as an empty list, so an empty result does
// not tell whether the file exists. The newest entry is the first line.
QStringList readList()
{
    QFile f(PendingDeletionsFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Returns the absolute path, the form in which entries appear in the list, so the result can be
// compared with readList directly. It is empty if the file cannot be created.
QString makeFile(const QString& path, const QByteArray& content = "x")
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(content);
    return QFileInfo(path).absoluteFilePath();
}
} // namespace

// Covers two things: CTempFileCreator, which owns files until it is destroyed, and the per-profile
// list of files to delete later. All tests share m_dir and some leave files in it, so the order of
// the tests matters where a test looks at the whole folder.
class TestDisplayTempFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // The list belongs to a signed-on profile and has no path without one. Setting the name before
    // each test also repairs it after nobodySignedOnListsNothing, which clears it.
    void init() { CProfileReg::SetDefaultProfileName(QStringLiteral("tester")); }
    // Removes the list so the next test starts without one, as listIsCreatedAndNewestFirst
    // requires. The path is empty when a test has cleared the profile name, and then there is
    // nothing to remove.
    void cleanup()
    {
        if (!PendingDeletionsFile().isEmpty())
            QFile::remove(PendingDeletionsFile());
    }

    void createTempFile_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expectStart"); // empty: the call fails
        QTest::addColumn<QString>("expectEnd");
        // An empty prefix and an empty folder are expected to give names that start with VMT in
        // the temporary folder.
        const QString tmp = QDir::tempPath() + QStringLiteral("/VMT");
        QTest::newRow("defaults") << QString() << QString() << QStringLiteral(".tmp") << tmp << ".tmp";
        QTest::newRow("own prefix, folder, suffix")
            << "ABC" << m_dir.path() << ".htm" << (m_dir.path() + "/ABC") << ".htm";
        QTest::newRow("no such folder")
            << QString() << (m_dir.path() + "/missing") << ".tmp" << QString() << QString();
        // Joined to the folder, this prefix would name a file in the parent of m_dir. The call
        // must fail and create nothing; the same holds for the suffix in the next row.
        QTest::newRow("prefix leaving the folder")
            << "../x" << m_dir.path() << ".tmp" << QString() << QString();
        QTest::newRow("suffix leaving the folder")
            << QString() << m_dir.path() << "/../x" << QString() << QString();
    }
    void createTempFile()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, directory);
        QFETCH(QString, suffix);
        QFETCH(QString, expectStart);
        QFETCH(QString, expectEnd);
        // Declared outside the inner block so the names are still known after the creator and its
        // files are gone.
        QString a, b;
        {
            CTempFileCreator creator;
            const QString result = creator.CreateTempFile(a, prefix, directory, suffix);
            // The same arguments a second time must give another name, not the first file again.
            creator.CreateTempFile(b, prefix, directory, suffix);
            QCOMPARE(result, a);
            if (expectStart.isEmpty()) {
                QVERIFY(a.isEmpty());
                // A failed call must not leave a name behind that the creator would later try to
                // delete.
                QVERIFY(creator.GetTempFileNames().isEmpty());
                return;
            }
            QVERIFY2(a.startsWith(expectStart) && a.endsWith(expectEnd), qPrintable(a));
            QVERIFY(a != b);
            for (const QString& name : {a, b}) {
                QFileInfo info(name);
                QVERIFY(info.isFile());
                QCOMPARE(info.size(), 0);
                // Neither the group nor others may read the file: masking with those two bits has
                // to leave nothing.
                QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
            }
            QCOMPARE(creator.GetTempFileNames(), (QStringList{a, b}));
        }
        // Leaving the block destroyed the creator, and that alone must have deleted both files.
        QVERIFY(!QFile::exists(a));
        QVERIFY(!QFile::exists(b));
    }

    // A name whose file went, or that now names someone else's file, is dropped without touching
    // the disk; the files still ours are deleted.
    // Qt reads a TMPDIR that names nothing as the empty path, which is the working directory.
    void missingTmpdirFallsBackToTheRuntimeFolder()
    {
        const QByteArray saved = qgetenv("TMPDIR");
        const QString cwd = QDir::currentPath();
        // If the missing folder were read as an empty path, the file would be created in the
        // working directory. Pointing that at m_dir makes such a stray file visible to the last
        // check. That check needs m_dir to hold no files, so this test has to run before those
        // that leave some there.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("gone"))));
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QString name;
        {
            CTempFileCreator owner;
            owner.CreateTempFile(name);
        }
        // Put back before the checks, since a failing check returns at once and would leave the
        // changed environment to the tests that follow.
        qputenv("TMPDIR", saved);
        QDir::setCurrent(cwd);
        QVERIFY(!runtime.isEmpty());
        // The file itself went with its owner at the end of the block; only its name is examined.
        QCOMPARE(QFileInfo(name).absolutePath(), runtime);
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    }

    void deleteTempFilesSparesReusedNames()
    {
        CTempFileCreator creator;
        // One name for each case: the file is deleted, the file is replaced by another one, the
        // file is untouched.
        QString gone, reused, ours;
        creator.CreateTempFile(gone, {}, m_dir.path());
        creator.CreateTempFile(reused, {}, m_dir.path());
        creator.CreateTempFile(ours, {}, m_dir.path());
        QVERIFY(QFile::remove(gone));
        // Someone else's file takes the name. It is made while ours still exists, so it cannot get
        // our inode number back (a file system may hand out a freed one at once).
        const QString theirs = reused + QStringLiteral(".theirs");
        makeFile(theirs, "someone else's");
        // rename() replaces an existing target, which QFile::rename refuses to do. Afterwards the
        // name is the same but the inode is not the one the creator made.
        QVERIFY(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(reused).constData()) == 0);

        creator.DeleteTempFiles();
        // The spared name is forgotten too, so the creator's destructor will not try it again.
        QVERIFY(creator.GetTempFileNames().isEmpty());
        QVERIFY(!QFile::exists(ours));
        QVERIFY(QFile::exists(reused));
    }

    void listIsCreatedAndNewestFirst()
    {
        QVERIFY(!QFile::exists(PendingDeletionsFile()));
        const QString a = makeFile(m_dir.filePath("a.pdf"));
        const QString b = makeFile(m_dir.filePath("b.doc"));
        DeleteFileAtNextBoot(a);
        QCOMPARE(readList(), QStringList{a});
        DeleteFileAtNextBoot(b);
        QCOMPARE(readList(), (QStringList{b, a}));
        // Listed again: moves to the head instead of appearing twice.
        DeleteFileAtNextBoot(a);
        QCOMPARE(readList(), (QStringList{a, b}));
        // The list names a user's files, so the group and others must not be able to read it.
        QCOMPARE(QFileInfo(PendingDeletionsFile()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }

    void unlistableFilesAreNotListed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << m_dir.filePath("nothing-here");
        QTest::newRow("directory") << m_dir.path();
        // The list holds one path on each line, so this name would read back as two entries.
        QTest::newRow("line break in the name") << m_dir.filePath("a\nb");
        QTest::newRow("empty") << QString();
    }
    void unlistableFilesAreNotListed()
    {
        QFETCH(QString, path);
        // The file is really created, so that the line break is the reason for the refusal and not
        // a missing file.
        if (path.contains(QLatin1Char('\n')))
            makeFile(path);
        DeleteFileAtNextBoot(path);
        QVERIFY(readList().isEmpty());
    }

    void relativePathIsListedAbsolute()
    {
        const QString file = makeFile(m_dir.filePath("rel.txt"));
        const QString old = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        // The name has to be resolved during this call: by the time the list is processed the
        // working directory may be another one.
        DeleteFileAtNextBoot(QStringLiteral("rel.txt"));
        QDir::setCurrent(old);
        QCOMPARE(readList(), QStringList{file});
    }

    void nobodySignedOnListsNothing()
    {
        CProfileReg::SetDefaultProfileName(QString());
        QVERIFY(PendingDeletionsFile().isEmpty());
        QVERIFY(!EnsurePendingDeletionsFile());
        DeleteFileAtNextBoot(makeFile(m_dir.filePath("n.txt"))); // must not crash or write anywhere
        ProcessPendingDeletions();
        QVERIFY(QFile::exists(m_dir.filePath("n.txt")));
    }

    // Files still open or locked at the next start stay listed, in order; the rest go.
    void processingKeepsFilesInUse()
    {
        const QString free = makeFile(m_dir.filePath("free.png"));
        const QString open = makeFile(m_dir.filePath("open.png"));
        const QString locked = makeFile(m_dir.filePath("locked.png"));
        const QString vanished = makeFile(m_dir.filePath("vanished.png"));
        const QString dir = m_dir.filePath("became-a-folder");
        // Starts as a plain file because a directory would not be listed. It is swapped for a
        // folder further down, before the processing.
        makeFile(dir);
        // Each call puts its file at the head, so the list reads free, open, locked, vanished,
        // dir. After processing, open must still come before locked.
        for (const QString& p : {dir, vanished, locked, open, free})
            DeleteFileAtNextBoot(p);
        QVERIFY(QFile::remove(vanished));
        QVERIFY(QFile::remove(dir));
        QVERIFY(QDir().mkdir(dir));

        // This descriptor is held by the test process itself, so a file open in the same process
        // has to count as in use too.
        QFile holder(open);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        // Held, and locked, by another process (-o: its sleeping child does not inherit the file).
        QProcess locker;
        locker.start(QStringLiteral("flock"), {QStringLiteral("-s"), QStringLiteral("-o"), locked,
                                               QStringLiteral("sleep"), QStringLiteral("30")});
        QVERIFY(locker.waitForStarted());
        // waitForStarted only tells that the process runs, not that it has the lock yet. The probe
        // tries for an exclusive lock without blocking until it is refused; a lock it does get is
        // released when the probe closes.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile probe(locked);
                return probe.open(QIODevice::ReadOnly) && flock(probe.handle(), LOCK_EX | LOCK_NB) != 0;
            }(),
            5000);

        ProcessPendingDeletions();
        QVERIFY(!QFile::exists(free));
        QVERIFY(QFile::exists(open));
        QVERIFY(QFile::exists(locked));
        QVERIFY(QFileInfo(dir).isDir());
        QCOMPARE(readList(), (QStringList{open, locked}));

        holder.close();
        locker.kill();
        // Waits for the process to be gone, and its lock with it, so that the second pass finds
        // both files free.
        locker.waitForFinished();
        ProcessPendingDeletions();
        QVERIFY(!QFile::exists(open));
        QVERIFY(!QFile::exists(locked));
        QVERIFY(readList().isEmpty());
    }

    void mappedFileCountsAsInUse()
    {
        // One page of real content, as long as the mapping made below.
        const QString mapped = makeFile(m_dir.filePath("mapped.bin"), QByteArray(4096, 'm'));
        DeleteFileAtNextBoot(mapped);
        const int fd = ::open(QFile::encodeName(mapped).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        void* view = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd); // the mapping outlives the descriptor
        QVERIFY(view != MAP_FAILED);
        ProcessPendingDeletions();
        QVERIFY(QFile::exists(mapped));
        // With the mapping gone nothing uses the file any more, so the entry kept by the first
        // pass is now carried out.
        munmap(view, 4096);
        ProcessPendingDeletions();
        QVERIFY(!QFile::exists(mapped));
    }
};

// No widgets are involved, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestDisplayTempFiles)
#include "tst_display_tempfiles.moc"
