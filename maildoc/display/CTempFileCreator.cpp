/*
 * Makes temporary files and later removes only those that are still the same files. CreateTempFile
 * records each name with its device and inode, and DeleteTempFiles compares these with what the
 * name holds now before it unlinks. The destructor runs the same deletion once more.
 */
#include "maildoc/display/CTempFileCreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

CTempFileCreator::~CTempFileCreator()
{
    DeleteTempFiles();
}

QString CTempFileCreator::TempDirectory()
{
    // Qt gives an empty path when TMPDIR names nothing, and an empty folder is the working one.
    QString temp = QDir::tempPath();
    if (!temp.isEmpty() && QFileInfo(temp).isDir())
        return temp;
    for (const QStandardPaths::StandardLocation where :
         {QStandardPaths::RuntimeLocation, QStandardPaths::CacheLocation}) {
        QString dir = QStandardPaths::writableLocation(where);
        if (!dir.isEmpty() && QDir::isAbsolutePath(dir) && QDir().mkpath(dir))
            return dir;
    }
    return {};
}

QString CTempFileCreator::CreateTempFile(QString& name, const QString& prefix, const QString& directory,
                                         const QString& suffix)
{
    // Cleared first, so each early return below hands back the empty name.
    name.clear();
    const QString dir = directory.isEmpty() ? TempDirectory() : directory;
    if (dir.isEmpty())
        return name;
    const QString head = prefix.isEmpty() ? QString::fromLatin1(kDefaultPrefix) : prefix;
    // A separator in either part would put the file somewhere other than the directory asked for.
    if (head.contains(QLatin1Char('/')) || suffix.contains(QLatin1Char('/')))
        return name;

    QByteArray pattern = QFile::encodeName(QDir(dir).filePath(head + QStringLiteral("XXXXXX") + suffix));
    // mkostemps counts the suffix in bytes, not characters: a suffix "é" is one QChar but two
    // bytes in UTF-8. A wrong count would make it look for the six X's in the wrong place.
    const QByteArray tail = QFile::encodeName(suffix);
    const int fd = mkostemps(pattern.data(), static_cast<int>(tail.size()), O_CLOEXEC);
    if (fd < 0)
        return name;
    struct stat st
    {
    };
    // Asking the open descriptor, not the path, ties the identity to the file just made even if
    // the name is replaced meanwhile.
    const bool known = fstat(fd, &st) == 0;
    ::close(fd);
    // Without an identity the file could not be recognised later, so it is removed at once.
    if (!known) {
        ::unlink(pattern.constData());
        return name;
    }
    name = QFile::decodeName(pattern);
    m_files.push_back({name, st.st_dev, st.st_ino});
    return name;
}

void CTempFileCreator::DeleteTempFiles()
{
    std::vector<Entry> kept;
    for (const Entry& e : m_files) {
        const QByteArray path = QFile::encodeName(e.name);
        struct stat st
        {
        };
        // lstat doesn't follow links, so a symbolic link put under the name shows its own inode
        // and fails the match below.
        if (lstat(path.constData(), &st) != 0) {
            if (errno == ENOENT)
                continue; // gone already
            // Other errors, such as a folder that can't be searched, may pass, so the entry stays
            // for the next call.
            kept.push_back(e);
            continue;
        }
        if (st.st_dev != e.device || st.st_ino != e.inode)
            continue; // not ours any more
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            kept.push_back(e);
    }
    m_files = std::move(kept);
}

QStringList CTempFileCreator::GetTempFileNames() const
{
    QStringList names;
    for (const Entry& e : m_files)
        names << e.name;
    return names;
}
