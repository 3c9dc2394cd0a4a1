// The write window's attachment strip: files added through the dialog or dropped, removed,
// opened through a temporary copy and saved, and files that cannot be read.

#include "../maildoc_write_address/WriteTestUtil.h"
#include "ModalTestHelpers.h"
#include "maildoc/display/AttachmentActions.h"
#include "maildoc/frames/CAttachCtrl.h"
#include "maildoc/frames/CAttachListCtrl.h"
#include "maileng/CAttachmentInfo.h"
#include "suite/CStringTable.h"
#include "suite/VFileDialog.h"

#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace WriteTest;

namespace {
// Collects the lines as displayed, size included, from top to bottom.
QStringList lines(const CAttachListCtrl& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

// Holds an exclusive lock on a file, as another program that has it open would.
class CLockedFile
{
public:
    // flock needs no write access, so a read-only descriptor will do. The lock belongs to this
    // opening of the file, so it also conflicts with a lock tried through another opening in the
    // same process.
    explicit CLockedFile(const QString& path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    // Closing the descriptor releases the lock, so the file stays locked exactly as long as this
    // object lives.
    ~CLockedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time and end the lock while the other object
    // still counts on it.
    CLockedFile(const CLockedFile&) = delete;
    CLockedFile& operator=(const CLockedFile&) = delete;

private:
    int m_fd;
};
} // namespace

class TestWriteAttachments : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // One folder serves all the tests and is removed with the object. A file made twice under the
    // same name is overwritten, so tests keep to their own names or subfolders.
    QTemporaryDir m_dir;

    // The name may contain folders, which are created first. The file is closed when the function
    // returns, so callers find all the bytes on disk. The path is returned even if the file could
    // not be opened.
    QString makeFile(const QString& name, int bytes, char fill = 'x')
    {
        QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(bytes, fill));
        return path;
    }
    // A missing file and an empty one both give an empty array, so this only proves something when
    // compared with bytes that are not empty.
    QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(startComponent(QStringLiteral("write-attach")));
        QVERIFY(m_dir.isValid());
        // The choosers are expected to start in the documents folder, and a fresh test environment
        // may not have one yet.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
    void cleanupTestCase()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
    }
    void init()
    {
        resetScripts();
        FileDialogScript::Clear();
    }
    // Qt Test runs this after a failed test too. The launchers capture local variables of their
    // test by reference and must not outlive it.
    void cleanup() { AttachmentActions::SetLauncher({}); }

    void addingWithTheDialog_data()
    {
        QTest::addColumn<QStringList>("files"); // "name:bytes", "locked:name", "missing:name", "folder:name"
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("refused");
        // Sizes are divided by 1024 and rounded down, but never shown below 1 KB: 500 and 2047
        // bytes both give 1 KB, and 2048 gives 2 KB.
        QTest::newRow("sizes in whole kilobytes")
            << QStringList{"a.txt:500", "b.txt:2047", "c.txt:2048"}
            << QStringList{"a.txt (1 KB)", "b.txt (1 KB)", "c.txt (2 KB)"} << false;
        // Adding stops at the first file that is refused. The files before it stay, and f.txt
        // after it is not tried although it could be read.
        QTest::newRow("the second is locked by another program")
            << QStringList{"d.txt:10", "locked:e.txt", "f.txt:10"} << QStringList{"d.txt (1 KB)"} << true;
        // The refused file comes first here, so nothing is added at all, not even h.txt.
        QTest::newRow("a file gone before it could be read")
            << QStringList{"missing:g.txt", "h.txt:10"} << QStringList{} << true;
        // 3000 bytes are 2 KB when rounded down. The folder is refused like an unreadable file,
        // and the line before it stays.
        QTest::newRow("a folder has nothing to send")
            << QStringList{"i.txt:3000", "folder:sub"} << QStringList{"i.txt (2 KB)"} << true;
    }
    void addingWithTheDialog()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, refused);
        CAttachCtrl strip;
        strip.SetReadOnly(false);
        CAttachListCtrl* list = strip.List();
        QStringList paths;
        // The locks live until the end of the test, so they are still held while the files are
        // being added. They are kept by pointer because a lock object cannot be copied or moved.
        std::vector<std::unique_ptr<CLockedFile>> locks;
        for (const QString& f : files) {
            // A plain entry has its name where the others have their kind: "a.txt:500" splits into
            // "a.txt" and "500" and falls through to the last branch, which uses kind as the file
            // name.
            const QString kind = f.section(':', 0, 0), arg = f.section(':', 1);
            if (kind == "locked") {
                paths << makeFile(arg, 10);
                locks.push_back(std::make_unique<CLockedFile>(paths.back()));
            } else if (kind == "missing") {
                // No file is made; the path alone is handed to the dialog's script.
                paths << m_dir.filePath(arg);
            } else if (kind == "folder") {
                QDir(m_dir.path()).mkpath(arg);
                paths << m_dir.filePath(arg);
            } else {
                paths << makeFile(kind, arg.toInt());
            }
        }
        QSignalSpy added(list, &CAttachListCtrl::attachmentAdded);
        FileDialogScript::Push(paths);
        if (refused)
            MessageBoxScript::Push(IDOK);
        list->AddFilesWithDialog();
        QTEST(lines(*list), "lines");
        // One signal is expected for each line that was added, and none for a file that was
        // refused.
        QCOMPARE(added.size(), list->GetCount());
        QCOMPARE(askedTexts(), refused ? QStringList{CStringTable::Load(7811)} : QStringList{});
        const FileDialogScript::Asked q = FileDialogScript::AskedQuestions().last();
        QCOMPARE(q.kind, FileDialogScript::EKind::OpenMany);
        QCOMPARE(q.filter, QStringLiteral("All Files (*)"));
        std::vector<CAttachmentInfo*> records;
        list->GetAttachments(records);
        QCOMPARE(int(records.size()), list->GetCount());
        // Since adding stops at the first refusal, the records match the start of the chosen
        // paths, index by index. With d.txt, e.txt and f.txt there is one record, and it is
        // compared with the first path.
        for (std::size_t i = 0; i < records.size(); ++i)
            QCOMPARE(QString::fromStdString(static_cast<CNewAttachmentInfo*>(records[i])->GetPath()),
                     paths[int(i)]);
    }

    void dialogsRememberTheirFolders()
    {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString file = makeFile("deep/down/report.txt", 100);
        const QString target = QDir(m_dir.path()).filePath("saved/copy.txt");
        QDir().mkpath(QFileInfo(target).absolutePath());
        {
            CAttachCtrl strip;
            strip.SetReadOnly(false);
            CAttachListCtrl* list = strip.List();
            QCOMPARE(list->AddFolder(), docs);
            FileDialogScript::Push(QStringList{file});
            list->AddFilesWithDialog();
            // An empty answer stands for a cancelled chooser. It adds nothing, but the question is
            // still recorded, which shows where the second chooser started.
            FileDialogScript::Push(QStringList{});
            list->AddFilesWithDialog();
            QCOMPARE(FileDialogScript::AskedQuestions().first().dir, docs);
            QCOMPARE(FileDialogScript::AskedQuestions().last().dir, QFileInfo(file).absolutePath());
            list->selectAll();
            FileDialogScript::Push(target);
            list->OnMenuCommand(CAttachListCtrl::ID_ATTACH_SAVE_AS);
            QCOMPARE(contents(target), QByteArray(100, 'x'));
            QCOMPARE(FileDialogScript::AskedQuestions().last().caption, QStringLiteral("Save Attachment As"));
            // Adding and saving remember separate folders: a file was added from deep/down, yet
            // the first save starts in documents. Here dir holds the folder together with the
            // proposed file name.
            QCOMPARE(FileDialogScript::AskedQuestions().last().dir, QDir(docs).filePath("report.txt"));
            // The save is cancelled; only the starting point matters, which is now the folder of
            // the previous save.
            FileDialogScript::Push(QStringList{});
            list->SaveSelected();
            QCOMPARE(FileDialogScript::AskedQuestions().last().dir,
                     QDir(QFileInfo(target).absolutePath()).filePath("report.txt"));
        }
        // A new window starts over in the documents folder.
        CAttachCtrl strip;
        QCOMPARE(strip.List()->AddFolder(), docs);
        QCOMPARE(strip.List()->SaveFolder(), docs);
    }

    void removingLines()
    {
        CAttachCtrl strip;
        strip.SetReadOnly(false);
        CAttachListCtrl* list = strip.List();
        for (const char* n : {"r1.txt", "r2.txt", "r3.txt"})
            list->AddFile(makeFile(n, 10));
        QSignalSpy removed(list, &CAttachListCtrl::attachmentRemoved);
        // The two lines are not neighbours. Removing the first shifts the other from index 2 to 1,
        // and r2.txt must still be the one that remains.
        list->item(0)->setSelected(true);
        list->item(2)->setSelected(true);
        list->RemoveSelected();
        QCOMPARE(lines(*list), QStringList{"r2.txt (1 KB)"});
        // One signal per removed line, not one per call; the Delete key below brings the total to
        // 3.
        QCOMPARE(removed.size(), 2);
        list->item(0)->setSelected(true);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->GetCount(), 0);
        QCOMPARE(removed.size(), 3);

        // A read window's strip keeps its lines.
        CAttachmentInfo stored(1, 1, 0, "kept.pdf", "application/pdf", 10);
        list->AddAttachment(&stored);
        list->SetReadOnly(true);
        list->selectAll();
        list->RemoveSelected();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->GetCount(), 1);
        // The read-only state also stops files from being added directly, so the count stays at 1.
        list->AddFile(makeFile("r4.txt", 10));
        QCOMPARE(list->GetCount(), 1);
    }

    void droppedFiles()
    {
        CAttachCtrl strip;
        strip.resize(400, CAttachCtrl::kHeight);
        strip.SetReadOnly(false);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        CAttachListCtrl* list = strip.List();
        // The drag events only point to this data and do not own it. It has to live until both
        // have been delivered, and the test deletes it afterwards.
        auto* data = new QMimeData;
        // The last address is not a local file, so it is passed over without a message and two
        // lines remain.
        data->setUrls({QUrl::fromLocalFile(makeFile("drop/one.txt", 10)),
                       QUrl::fromLocalFile(makeFile("two.txt", 10)),
                       QUrl(QStringLiteral("https://example.org/three.txt"))});
        const QPoint at = list->viewport()->rect().center();
        // The events go to the viewport, which is where Qt delivers drags over an item view, and
        // the enter event comes before the drop as in a real drag.
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        QCOMPARE(lines(*list), (QStringList{"one.txt (1 KB)", "two.txt (1 KB)"}));
        delete data;

        list->SetReadOnly(true);
        list->AddDroppedFiles({makeFile("three.txt", 10)});
        QCOMPARE(list->GetCount(), 2);
    }

    void openingGoesThroughATemporaryCopy()
    {
        CAttachCtrl strip;
        strip.SetReadOnly(false);
        CAttachListCtrl* list = strip.List();
        const QString source = makeFile("open/plan.txt", 1234, 'p');
        list->AddFile(source);
        QString launched;
        QByteArray seen;
        AttachmentActions::SetLauncher([&](const QString& file, const QString&) {
            launched = file;
            // The copy is read inside the launcher, while it is certain to exist; its lifetime
            // after the launch is not part of this check.
            seen = contents(file);
            return AttachmentActions::ELaunchResult::Started;
        });
        list->selectAll();
        list->OnMenuCommand(CAttachListCtrl::ID_ATTACH_OPEN);
        QCOMPARE(QFileInfo(launched).fileName(), QStringLiteral("plan.txt"));
        // The viewer gets a file with the same name in a different folder, so changes made there
        // do not reach the user's own file.
        QVERIFY(QFileInfo(launched).absolutePath() != QFileInfo(source).absolutePath());
        QCOMPARE(seen, QByteArray(1234, 'p'));
        QCOMPARE(contents(source), QByteArray(1234, 'p'));

        // Without a viewer the copy goes at once, and saving is offered instead.
        AttachmentActions::SetLauncher([&](const QString& file, const QString&) {
            launched = file;
            return AttachmentActions::ELaunchResult::NoApplication;
        });
        // The offer to save instead is declined, so no file chooser needs an answer.
        MessageBoxScript::Push(IDNO);
        list->OpenSelected();
        QVERIFY(!QFileInfo::exists(launched));
        QCOMPARE(askedTexts(), QStringList{CStringTable::Load(7657)});
        QCOMPARE(list->GetCount(), 1);
    }

    void savingInsteadOfAFailedOpenUsesTheStripsFolder()
    {
        CAttachCtrl strip;
        strip.SetReadOnly(false);
        CAttachListCtrl* list = strip.List();
        list->AddFile(makeFile("instead/plan.txt", 10));
        list->selectAll();
        const QString kept = m_dir.filePath("kept");
        QDir().mkpath(kept);
        // A first, successful save moves the strip's folder to "kept", so that the later chooser
        // has something other than documents to start from.
        FileDialogScript::Push(QDir(kept).filePath("first.txt"));
        list->SaveSelected();
        QCOMPARE(list->SaveFolder(), kept);
        AttachmentActions::SetLauncher(
            [](const QString&, const QString&) { return AttachmentActions::ELaunchResult::Failed; });

        // Yes to "save instead": the chooser starts in the strip's folder, and a failed save says so.
        MessageBoxScript::Push(IDYES);
        // The folder does not exist, so writing fails. Two boxes are answered in turn: Yes to the
        // offer, then OK to the report of the failure.
        FileDialogScript::Push(m_dir.filePath("no/such/folder/plan.txt"));
        MessageBoxScript::Push(IDOK);
        list->OpenSelected();
        QCOMPARE(FileDialogScript::AskedQuestions().last().dir, QDir(kept).filePath("plan.txt"));
        QCOMPARE(askedTexts(), (QStringList{CStringTable::Load(7658), CStringTable::Load(7971)}));

        // A save that worked moves the strip's folder along.
        const QString elsewhere = m_dir.filePath("elsewhere");
        QDir().mkpath(elsewhere);
        MessageBoxScript::Push(IDYES);
        FileDialogScript::Push(QDir(elsewhere).filePath("plan.txt"));
        // The launcher still fails, so the same offer appears again and is answered with Yes; this
        // time the target folder exists.
        list->OpenSelected();
        QCOMPARE(contents(QDir(elsewhere).filePath("plan.txt")), QByteArray(10, 'x'));
        QCOMPARE(list->SaveFolder(), elsewhere);
    }

    void theChoosersKeepTheFolderTheyShowedAlsoOnCancel()
    {
        CAttachCtrl strip;
        strip.SetReadOnly(false);
        CAttachListCtrl* list = strip.List();
        list->AddFile(makeFile("browse/here.txt", 10));
        list->selectAll();
        const QString browsed = QFileInfo(m_dir.filePath("browse")).absoluteFilePath();
        // The real choosers, moved to another folder and cancelled.
        const auto browseThenCancel = [&browsed] {
            // Has to be set up before the chooser is opened, because that call does not return
            // until the chooser closes. Any modal window is closed, even one that is not a file
            // chooser, so the test does not hang.
            ModalTest::WhenModalOpens([&browsed](QWidget* w) {
                if (auto* chooser = qobject_cast<QFileDialog*>(w))
                    chooser->setDirectory(browsed);
                w->close();
            });
        };
        browseThenCancel();
        list->AddFilesWithDialog();
        // Cancelling adds no file but still keeps the folder that was showing. The save chooser is
        // then moved separately, since it has a folder of its own.
        QCOMPARE(list->AddFolder(), browsed);
        QCOMPARE(list->GetCount(), 1);
        browseThenCancel();
        list->SaveSelected();
        QCOMPARE(list->SaveFolder(), browsed);

        // The strip's commands carry their status texts.
        QListWidgetItem* line = list->item(0);
        // The menu is asked for at the middle of the line, so it is made for that attachment.
        // Separators carry no text and are left out of the comparison.
        std::unique_ptr<QMenu> menu = list->CreateContextMenu(list->visualItemRect(line).center());
        QVERIFY(menu);
        QStringList tips;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                tips << a->statusTip();
        QCOMPARE(tips,
                 (QStringList{"Open this attachment.", "Save this attachment under the specified file name.",
                              "Add a file to this message as an attachment.", "Remove this attachment."}));
    }

    void aFileThatWentAwayIsReportedAndKept()
    {
        CAttachCtrl strip;
        strip.SetReadOnly(false);
        CAttachListCtrl* list = strip.List();
        const QString source = makeFile("gone/later.txt", 10);
        list->AddFile(source);
        // The file is removed only after it was added. The line keeps the size read at that time,
        // which is why it still says 1 KB at the end.
        QVERIFY(QFile::remove(source));
        bool launched = false;
        AttachmentActions::SetLauncher([&](const QString&, const QString&) {
            launched = true;
            return AttachmentActions::ELaunchResult::Started;
        });
        list->selectAll();
        MessageBoxScript::Push(IDOK);
        list->OpenSelected();
        MessageBoxScript::Push(IDOK);
        list->SaveSelected();
        QVERIFY(!launched);
        // Opening and saving each report the loss with the same text. No chooser was shown, so the
        // source is checked before the user is asked for a target.
        QCOMPARE(askedTexts(), (QStringList{CStringTable::Load(7972), CStringTable::Load(7972)}));
        QVERIFY(FileDialogScript::AskedQuestions().isEmpty());
        QCOMPARE(lines(*list), QStringList{"later.txt (1 KB)"});
    }

    void aSaveThatFailsIsReported()
    {
        CAttachCtrl strip;
        strip.SetReadOnly(false);
        CAttachListCtrl* list = strip.List();
        list->AddFile(makeFile("s.txt", 10));
        list->selectAll();
        // Only the target is at fault here: the source is readable, so the chooser does appear and
        // the failure is reported once, after it.
        FileDialogScript::Push(m_dir.filePath("no/such/folder/s.txt"));
        MessageBoxScript::Push(IDOK);
        list->SaveSelected();
        QCOMPARE(askedTexts(), QStringList{CStringTable::Load(7971)});
    }

    void namesWithControlCharactersAreShownSafely()
    {
        CAttachCtrl strip;
        strip.SetReadOnly(false);
        CAttachListCtrl* list = strip.List();
        // Linux allows both characters in a file name. The \x01 escape ends before the m, which is
        // not a hexadecimal digit.
        const QString source = makeFile(QStringLiteral("odd\nna\x01me.txt"), 10);
        QVERIFY(QFileInfo::exists(source));
        list->AddFile(source);
        const QString line = lines(*list).value(0);
        QVERIFY2(!line.contains('\n') && !line.contains(QChar(1)), qPrintable(line));
        list->selectAll();
        const QString target = m_dir.filePath("safe-copy.txt");
        FileDialogScript::Push(target);
        list->SaveSelected();
        // The recorded dir ends with the proposed name, so fileName() picks out just that part.
        const QString proposed = QFileInfo(FileDialogScript::AskedQuestions().last().dir).fileName();
        QVERIFY2(!proposed.contains('\n') && !proposed.contains(QChar(1)) && !proposed.contains('/'),
                 qPrintable(proposed));
        // Only the shown and proposed names are changed; the bytes still come from the file under
        // its real name.
        QCOMPARE(contents(target), QByteArray(10, 'x'));
    }
};

QTEST_MAIN(TestWriteAttachments)
#include "tst_write_attachments.moc"
