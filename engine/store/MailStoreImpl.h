#pragma once
// What the store's own files (CMailStore*.cpp) share: the change a transaction collects, the
// schema's steps and the record codecs. Not for use outside the store (the bulk importer, which
// writes the same records on a connection of its own, aside).

#include "engine/store/CMailStore.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct CMailStore::Change
{
    enum Kind
    {
        FolderAdded,
        FolderDeleted,
        FolderRenamed,
        MessageAdded,
        MessageRemoved,
        StateChanged,
        UnreadChanged,
    };
    struct Event
    {
        Kind kind;
        FolderID folder;
        MessageID message;
        std::uint32_t value;
    };
    std::vector<Event> events;
    std::map<FolderID, std::uint32_t> unreadBefore; // folders whose counts this change touches
    std::map<FolderID, std::pair<std::int64_t, std::int64_t>> delta; // total, unread
    bool foldersChanged = false;
    bool sourcesDropped = false; // packs may have lost their last user
    std::uint64_t folderEventsFrom = 0;
};

namespace mailstore {
// The schema: the steps from the version a file has to the current one (each in a transaction
// of its own), and the SQL functions the steps and the checks call.
void Migrate(CSqlDb& db, int from);
void RegisterChecksumFunctions(CSqlDb& db, const CSourcePacks& packs);

// Address lists as kept in a record's blob (see AddressListBlob.h).
std::string EncodeList(const std::vector<TAddress>& list);
// Views into blob; a damaged blob ends the list where it stops making sense.
void DecodeList(std::string_view blob, std::vector<TAddressView>& out);
std::vector<TAddress> DecodeListCopy(std::string_view blob);

// A message record as CMessageInfo: the query selecting what FillInfo reads, with where
// appended ("WHERE ...").
std::string InfoQuery(const char* where);
void FillInfo(const CSqlStmt& st, CMessageInfo& info);

// The one INSERT of a message record: the fields, the size of its source, and whether the search
// index holds its words already. The id it was given; throws CSqlError (the caller's transaction
// rolls back) on a failed step and when ids run out. Its source row is the caller's to add.
MessageID InsertMessageRow(CSqlDb& db, FolderID folder, const TStoredFields& f, std::uint64_t size,
                           bool indexed);
} // namespace mailstore
