#include "MessageTextFile.h"

#include "FileFilter.h"

#include "suite/CStringTable.h"
#include "suite/VFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
constexpr std::uint32_t kSaveFilter = 7732;
constexpr std::uint32_t kSaveTitle = 7733;

QString documentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath();
}
}  // namespace

QString ChooseMessageTextFile(QWidget* parent)
{
    QString path = VFileDialog::GetSaveFileName(parent, CStringTable::Load(kSaveTitle), documentsFolder(),
                                                FileFilterFromTable(CStringTable::Load(kSaveFilter)));
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    return path;
}
