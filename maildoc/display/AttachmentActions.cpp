/*
 * Opens an attachment through a temporary copy, or saves it under a name the user picks.
 * OpenAttachment has the engine write the copy, then passes it to the launcher set by SetLauncher
 * or, when there is none, to LaunchWithSystem. The launch result decides what becomes of the copy:
 * it is left for later deletion, or removed at once with an offer to go on to SaveAttachment. Both
 * paths need the message manager and do nothing without it.
 */
#include "maildoc/display/AttachmentActions.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/display/DeleteFileAtNextBoot.h"
#include "maildoc/display/FileFilter.h"
#include "maileng/CAttachmentInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CStringTable.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
constexpr std::uint32_t kCannotSave = 7971;

// A function-local static is built on first use, so it does not depend on the order of static
// initialisation.
AttachmentActions::Launcher& CustomLauncher()
{
    static AttachmentActions::Launcher launcher;
    return launcher;
}

// Types a viewer would run rather than show.
bool RunsAsProgram(const QMimeType& type)
{
    static const char* const kTypes[] = {
        "application/x-executable",
        "application/x-sharedlib",
        "application/x-shellscript",
        "application/x-desktop",
        "application/x-ms-dos-executable",
        "application/x-msdownload",
        "application/x-msi",
        "application/x-java-archive",
        "application/x-appimage",
        "application/vnd.microsoft.portable-executable",
        "application/x-perl",
        "text/x-python",
        "text/x-python3",
        "application/x-ruby",
        "application/x-csh",
        "application/x-deb",
        "application/x-rpm",
        "application/vnd.flatpak.ref",
    };
    // inherits() matches the type itself and types derived from it, so a subtype of a listed type
    // is refused as well.
    for (const char* t : kTypes)
        if (type.inherits(QLatin1String(t)))
            return true;
    return false;
}
} // namespace

AttachmentActions::ELaunchResult AttachmentActions::LaunchWithSystem(const QString& file,
                                                                     const QString& directory)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    // Tested before the desktop is asked, so an association the user has set for such a type makes
    // no difference.
    if (!type.isValid() || RunsAsProgram(type))
        return ELaunchResult::NoApplication;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), type.name()});
    // These waits block the calling thread, for up to 3 + 5 seconds when the tool hangs.
    if (query.waitForStarted(3000) && query.waitForFinished(5000)) {
        // xdg-mime prints the default program's desktop entry; blank output means there is none.
        if (query.exitCode() != 0 || query.readAllStandardOutput().trimmed().isEmpty())
            return ELaunchResult::NoApplication;
        // Started here means that xdg-open was launched; its own exit code is not seen.
        return QProcess::startDetached(QStringLiteral("xdg-open"), {file}, directory) ? ELaunchResult::Started
                                                                                      : ELaunchResult::Failed;
    }
    // Reached when the tool did not start or ran out of time; a process still running is ended and
    // reaped before query is destroyed.
    query.kill();
    query.waitForFinished(1000);
    // Without the desktop's tools the toolkit's own opener is all there is; it cannot tell why it failed.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file)) ? ELaunchResult::Started
                                                                : ELaunchResult::Failed;
}

void AttachmentActions::SetLauncher(Launcher launcher)
{
    CustomLauncher() = std::move(launcher);
}

void AttachmentActions::OpenAttachment(const CAttachmentInfo& attachment, QWidget* parent,
                                       QString* saveFolder)
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr)
        return;
    std::string file, directory;
    if (!attachment.SaveAttachmentToTempFile(file, directory, *mgr))
        return;
    const QString qFile = QString::fromStdString(file);
    const QString qDir = QString::fromStdString(directory);
    const Launcher& custom = CustomLauncher();
    // An empty std::function tests false, which selects the system's way.
    const ELaunchResult result = custom ? custom(qFile, qDir) : LaunchWithSystem(qFile, qDir);
    if (result == ELaunchResult::Started) {
        // The engine made the folder for this copy alone: it goes too, once the copy has.
        if (!qDir.isEmpty())
            DeleteFolderAtNextBoot(qDir);
        DeleteFileAtNextBoot(qFile);
        return;
    }
    // The copy has to go first, since rmdir removes only an empty folder.
    QFile::remove(qFile);
    // The engine made the folder for this copy alone; rmdir leaves it when something else is in it.
    if (!qDir.isEmpty())
        QDir().rmdir(qDir);
    const std::uint32_t text = result == ELaunchResult::NoApplication ? 7657 : 7658;
    // Saving starts again from the attachment itself, because the temporary copy is already gone.
    if (MailMessageBox(nullptr, text, MB_YESNO | MB_ICONQUESTION) == IDYES)
        SaveAttachment(attachment, parent, saveFolder);
}

AttachmentActions::ESaveResult AttachmentActions::SaveAttachment(const CAttachmentInfo& attachment,
                                                                 QWidget* parent, QString* saveFolder)
{
    CMessageMgr* mgr = GetMessageMgr();
    // Reported as Cancelled, not Failed: no message box has been shown at this point.
    if (!mgr)
        return ESaveResult::Cancelled;
    QString folder = saveFolder && !saveFolder->isEmpty()
                         ? *saveFolder
                         : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A remembered folder that no longer exists leads to the home folder, not to the documents
    // folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString proposed = QDir(folder).filePath(QString::fromStdString(attachment.GetFileName()));
    // The chooser asks before it overwrites, so the save may replace the file.
    const QString path = VFileDialog::GetSaveFileName(parent, CStringTable::Load(7652), proposed,
                                                      FileFilterFromTable(CStringTable::Load(7651)), nullptr,
                                                      QString(), saveFolder);
    if (path.isEmpty())
        return ESaveResult::Cancelled;
    // encodeName turns the path into the file system's 8-bit encoding, so names with non-ASCII
    // characters reach the engine in the form the disk uses.
    if (!attachment.SaveAttachmentToFile(QFile::encodeName(path).toStdString(), true, *mgr)) {
        MailMessageBox(parent, kCannotSave, MB_OK | MB_ICONWARNING);
        return ESaveResult::Failed;
    }
    return ESaveResult::Saved;
}
