#pragma once
// Plain records and numbers shared by every engine object and by its callers.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using FolderID = std::uint32_t;
using MessageID = std::uint32_t;
using PersonID = std::uint32_t;

inline constexpr FolderID INVALID_FOLDER_ID = 0xFFFFFFFFu;
inline constexpr MessageID INVALID_MESSAGE_ID = 0xFFFFFFFFu;
inline constexpr PersonID INVALID_PERSON_ID = 0xFFFFFFFFu;

// Folder kinds. Any value above FK_JUNK is an ordinary folder; the store writes FK_ORDINARY.
enum EFolderKind : std::uint32_t
{
    FK_ROOT = 0,
    FK_INBOX = 1,
    FK_OUTBOX = 2,
    FK_TRASH = 3,
    FK_DRAFTS = 4,
    FK_SENT = 5,
    FK_JUNK = 6,
    FK_ORDINARY = 7,
};

inline bool IsOutgoingFolderKind(std::uint32_t kind)
{
    return kind == FK_OUTBOX || kind == FK_DRAFTS || kind == FK_SENT;
}

struct TFolderInfo
{
    FolderID id = INVALID_FOLDER_ID;
    std::string name; // UTF-8
    std::uint32_t kind = FK_ORDINARY;
    FolderID parentId = INVALID_FOLDER_ID; // INVALID_FOLDER_ID for the root
};

struct TAddress
{
    std::string name;    // display name, UTF-8, may be empty
    std::string address; // bare address (local@domain), may be empty for a group or a broken header
    bool operator==(const TAddress&) const = default;
};

enum EMessageState : std::uint32_t
{
    MS_ORDINARY = 0,
    MS_DRAFT = 1,
    MS_WAITING = 2, // waiting in the Outbox
    MS_LOCKED = 3,  // being sent
};

// Dates are UTC seconds since the epoch. A null date was never set; an invalid one was set but
// could not be read (a broken Date header). Callers show them differently.
using MailDate = std::int64_t;
inline constexpr MailDate NULL_MAIL_DATE = std::numeric_limits<std::int64_t>::min();
inline constexpr MailDate INVALID_MAIL_DATE = std::numeric_limits<std::int64_t>::min() + 1;
inline bool IsRealMailDate(MailDate d)
{
    return d != NULL_MAIL_DATE && d != INVALID_MAIL_DATE;
}

// The record that comes with each message change notification; the receiving window deletes it.
struct TChangeRecord
{
    FolderID folderId = INVALID_FOLDER_ID;
    MessageID messageId = INVALID_MESSAGE_ID;
};

enum EOpenProfileResult : int
{
    OPR_FAILED = 0,
    OPR_OPEN = 1,
    OPR_NO_USER = 2,
    OPR_COMPONENT_FAILED = 3,
    OPR_OPEN_FOLDERS_FAILED = 4,
    OPR_CREATE_FOLDERS_FAILED = 5,
};
