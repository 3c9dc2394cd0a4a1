/*
 * Gives stored and newly added attachments the same operations. A stored one keeps only folder,
 * message and index and passes each request to the CMessageMgr it is handed; a new one keeps a
 * path and reads that file at each call. Neither holds the content, so a new attachment's file
 * must still exist when it is saved or read.
 */
#include "maileng/CAttachmentInfo.h"

#include "config/FileUtil.h"
#include "engine/mime/MimeMessage.h"
#include "engine/mime/MimeTypes.h"
#include "maileng/CMessageMgr.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

CAttachmentInfo::CAttachmentInfo(FolderID folder, MessageID message, std::uint32_t index,
                                 std::string fileName, std::string mimeType, std::uint64_t size)
    : m_folder(folder), m_message(message), m_index(index), m_fileName(std::move(fileName)),
      m_mimeType(std::move(mimeType)), m_size(size)
{
    if (m_fileName.empty())
        m_fileName = "attachment";
}

std::unique_ptr<CAttachmentInfo> CAttachmentInfo::Clone() const
{
    return std::make_unique<CAttachmentInfo>(*this);
}

bool CAttachmentInfo::SaveAttachmentToFile(const std::string& path, bool overwrite, CMessageMgr& mgr) const
{
    return mgr.SaveAttachmentToFile(m_folder, m_message, m_index, path, overwrite);
}

bool CAttachmentInfo::SaveAttachmentToTempFile(std::string& file, std::string& directory,
                                               CMessageMgr& mgr) const
{
    return mgr.SaveAttachmentToTempFile(m_folder, m_message, m_index, file, directory);
}

bool CAttachmentInfo::CreateBINAttachmentData(std::string& data, CMessageMgr& mgr) const
{
    return mgr.GetAttachmentData(m_folder, m_message, m_index, data);
}

CNewAttachmentInfo::CNewAttachmentInfo(std::string path) : m_path(std::move(path))
{
    // Only the last path component is kept: "/tmp/a/report.pdf" gives "report.pdf". The name must
    // be set first, since the type is guessed from it.
    SetFileName(mime::SafeFileName(fs::path(m_path).filename().string()));
    SetMimeType(mime::GuessMimeType(GetFileName()));
    struct stat sb
    {
    };
    // A missing path or a directory gets size 0 instead of failing here. The size is not updated
    // if the file changes later.
    SetSize(::stat(m_path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) ? static_cast<std::uint64_t>(sb.st_size)
                                                                    : 0);
}

std::unique_ptr<CAttachmentInfo> CNewAttachmentInfo::Clone() const
{
    // Copying as the base type would lose m_path.
    return std::make_unique<CNewAttachmentInfo>(*this);
}

bool CNewAttachmentInfo::CreateBINAttachmentData(std::string& data, CMessageMgr&) const
{
    return FileUtil::ReadFile(m_path, data);
}

bool CNewAttachmentInfo::SaveAttachmentToFile(const std::string& path, bool overwrite, CMessageMgr& mgr) const
{
    std::string data;
    // The source is read completely before the target is written, so a failed read leaves the
    // target untouched.
    return !path.empty() && CreateBINAttachmentData(data, mgr) && FileUtil::WriteFile(path, data, overwrite);
}

bool CNewAttachmentInfo::SaveAttachmentToTempFile(std::string& file, std::string& directory,
                                                  CMessageMgr& mgr) const
{
    // Both outputs stay empty on any failure; they are filled only after the write succeeds.
    file.clear();
    directory.clear();
    std::string data;
    if (!CreateBINAttachmentData(data, mgr))
        return false;
    const std::string dir = FileUtil::MakeTempDir("mailbox-att-");
    if (dir.empty())
        return false;
    const std::string path = dir + "/" + GetFileName();
    if (!FileUtil::WriteFile(path, data, false)) {
        // Removes the new directory, since the caller never learns its name; passing ec keeps a
        // failed removal from throwing a filesystem error.
        std::error_code ec;
        fs::remove_all(dir, ec);
        return false;
    }
    file = path;
    directory = dir;
    return true;
}
