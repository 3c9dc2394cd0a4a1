#pragma once
// Attachments. A CAttachmentInfo names one attachment of a stored message (folder, message, index
// in the message's attachment list); WM_ME_ATTACHMENT_ENUMERATED hands one to the window, which
// deletes it. A CNewAttachmentInfo is a file on disk that is to become an attachment of a draft
// (the write window's attachment strip makes them); CMessageMgr::CreateDraftInFolder reads either
// kind through CreateBINAttachmentData.
//
// Saving never writes outside the folder asked for: file names taken from mail are stripped of
// path parts, control characters and leading dots. Threads: any; the records are plain values.

#include "maileng/Types.h"

#include <cstdint>
#include <memory>
#include <string>

class CMessageMgr;

class CAttachmentInfo
{
public:
    CAttachmentInfo() = default;
    CAttachmentInfo(FolderID folder, MessageID message, std::uint32_t index, std::string fileName,
                    std::string mimeType, std::uint64_t size);
    virtual ~CAttachmentInfo() = default;
    virtual std::unique_ptr<CAttachmentInfo> Clone() const;

    // The decoded file name (UTF-8, already made safe), never empty ("attachment" when the
    // message gives none).
    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetMimeType() const { return m_mimeType; }
    // The decoded size in bytes.
    std::uint64_t GetSize() const { return m_size; }
    FolderID GetFolderID() const { return m_folder; }
    MessageID GetMessageID() const { return m_message; }
    std::uint32_t GetIndex() const { return m_index; }

    // Writes the decoded attachment to path. With overwrite false an existing file makes it fail.
    // False when the message or attachment no longer exists or the file cannot be written (no
    // partial file is left).
    [[nodiscard]] virtual bool SaveAttachmentToFile(const std::string& path, bool overwrite,
                                                    CMessageMgr& mgr) const;
    // Writes a copy into a new private folder (mode 0700) under the engine's temporary folder:
    // file is the copy's path, directory the folder made for it; the caller deletes both when done.
    // False (outputs empty) when nothing could be written.
    [[nodiscard]] virtual bool SaveAttachmentToTempFile(std::string& file, std::string& directory,
                                                        CMessageMgr& mgr) const;
    // The decoded bytes. False when they cannot be read.
    [[nodiscard]] virtual bool CreateBINAttachmentData(std::string& data, CMessageMgr& mgr) const;

protected:
    void SetFileName(std::string name) { m_fileName = std::move(name); }
    void SetMimeType(std::string type) { m_mimeType = std::move(type); }
    void SetSize(std::uint64_t size) { m_size = size; }

private:
    FolderID m_folder = INVALID_FOLDER_ID;
    MessageID m_message = INVALID_MESSAGE_ID;
    std::uint32_t m_index = 0;
    std::string m_fileName;
    std::string m_mimeType;
    std::uint64_t m_size = 0;
};

class CNewAttachmentInfo : public CAttachmentInfo
{
public:
    // The file's name is its last path component; its size is taken now (0 when it cannot be
    // read); its MIME type is guessed from the extension (application/octet-stream otherwise).
    explicit CNewAttachmentInfo(std::string path);
    std::unique_ptr<CAttachmentInfo> Clone() const override;

    const std::string& GetPath() const { return m_path; }
    // Copies the file (mgr is not needed and may be any manager).
    [[nodiscard]] bool SaveAttachmentToFile(const std::string& path, bool overwrite,
                                            CMessageMgr& mgr) const override;
    [[nodiscard]] bool SaveAttachmentToTempFile(std::string& file, std::string& directory,
                                                CMessageMgr& mgr) const override;
    // Reads the file as it is now.
    [[nodiscard]] bool CreateBINAttachmentData(std::string& data, CMessageMgr& mgr) const override;

private:
    std::string m_path;
};
