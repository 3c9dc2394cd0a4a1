/*
 * Picks a target path and has the message manager write the stored message there. The two steps
 * share no state: the caller passes the chosen path on, and should stop when it is empty.
 */
#include "maildoc/display/MessageTextFile.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/display/FileFilter.h"
#include "maileng/CMessageMgr.h"
#include "suite/CStringTable.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
constexpr std::uint32_t kSaveFilter = 7732;
constexpr std::uint32_t kSaveTitle = 7733;
constexpr std::uint32_t kSaveFailed = 7973;

QString documentsFolder()
{
    // The reported documents location can be empty or name a folder that does not exist; the home
    // folder is used then.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath();
}
} // namespace

QString ChooseMessageTextFile(QWidget* parent)
{
    return VFileDialog::GetSaveFileName(parent, CStringTable::Load(kSaveTitle), documentsFolder(),
                                        FileFilterFromTable(CStringTable::Load(kSaveFilter)), nullptr,
                                        QStringLiteral("txt"));
}

bool WriteMessageTextFile(QWidget* parent, FolderID folder, MessageID message, const QString& path)
{
    // A missing manager takes the same way out as a failed save, so the user is told in both
    // cases.
    CMessageMgr* mgr = GetMessageMgr();
    if (mgr && mgr->SaveMessageAsText(folder, message, QFile::encodeName(path).toStdString()))
        return true;
    MailMessageBox(parent, kSaveFailed, MB_OK | MB_ICONWARNING);
    return false;
}
