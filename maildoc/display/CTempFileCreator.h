#pragma once
// Creates uniquely named empty files for an owner that derives from it, remembers them and deletes
// them when the owner goes. User-interface thread.

#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

class CTempFileCreator
{
public:
    // The name prefix when a caller gives none.
    static constexpr const char* kDefaultPrefix = "VMT";

    CTempFileCreator() = default;
    CTempFileCreator(const CTempFileCreator&) = delete;
    CTempFileCreator& operator=(const CTempFileCreator&) = delete;
    // Deletes what it still can and forgets the rest without a further attempt.
    virtual ~CTempFileCreator();

    // The user's temporary directory: TMPDIR (or /tmp) when it is a folder, else the user's runtime
    // folder, else the cache folder (made when missing); never the working directory. Empty only
    // when none of them can be had.
    static QString TempDirectory();

    // Makes a new empty file (mode 0600) named directory/prefix + six unique characters + suffix and
    // gives its name, also in name. The directory defaults to TempDirectory(). The
    // suffix matters to viewers that pick the content type by extension (the web view does). Failure
    // (no such directory, no room, a prefix or suffix with a '/') gives the empty name.
    QString CreateTempFile(QString& name, const QString& prefix = {}, const QString& directory = {},
                           const QString& suffix = QStringLiteral(".tmp"));

    // Deletes every remembered file, in creation order. A deleted file leaves the list; one that
    // cannot be deleted stays for the next call. A name that vanished, or that now names a different
    // file than the one made here, leaves the list untouched on disk: its name may have been reused
    // by someone else since.
    void DeleteTempFiles();

    QStringList GetTempFileNames() const;

private:
    struct Entry
    {
        QString name;
        dev_t device;
        ino_t inode;
    };
    std::vector<Entry> m_files;
};
