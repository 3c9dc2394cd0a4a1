#pragma once
// Message sources that arrive in bulk (a receive run's batch) are written once, into one file per
// batch, instead of through the database's log and then again into the database: for sources,
// which are most of a store's bytes, that halves what a receive run writes. The database keeps,
// per source, the pack and the stretch of it; a pack is removed when no message uses it anymore.
//
// Order that keeps a crash harmless: a pack is written and flushed (file and folder entry) before
// the transaction that refers to it commits; a pack no row refers to is an orphan and removed at
// the next open, but only when the database made it (CMailStore keeps the ids it made): a pack
// it does not know may hold the only copy of mail a lost or older database no longer names, so
// it is kept. A pack is unlinked only after its row is gone.
//
// Threads: any; the caller serialises calls that name the same pack. Write is meant to run
// outside the store's lock, so the disk's flush does not hold up readers.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CSqlDb;
class CSqlStmt;

class CSourcePacks
{
public:
    // folder: the profile's data folder; the packs live in its "packs" subfolder.
    void SetFolder(const std::string& dataDir);
    std::string Folder() const;

    struct TSlice
    {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };
    // Makes a new, empty pack with an id above every pack seen so far (at least minId). The
    // file is private (0600), made exclusively and never through a link. False: error says why.
    bool Create(std::int64_t minId, std::int64_t& id, std::string& error);
    // Writes the pack Create made, from the front, as its sources arrive: appends are gathered
    // into large writes, a source refused part way is cut off again, and Sync flushes the file
    // and its folder entry to the disk. One thread at a time; the file is closed on destruction.
    class CWriter
    {
    public:
        CWriter(const CSourcePacks& packs, std::int64_t id);
        ~CWriter();
        CWriter(const CWriter&) = delete;
        CWriter& operator=(const CWriter&) = delete;
        std::int64_t Id() const { return m_id; }
        // False (here and below): Error says why; the pack is not to be used then.
        bool Ok() const { return m_fd >= 0 && m_error.empty(); }
        bool Append(std::string_view bytes);
        bool Cut(std::uint64_t size); // to size bytes, size <= Size()
        bool Flush();                 // what is gathered to the file (readable, not yet durable)
        bool Sync();
        std::uint64_t Size() const { return m_size; }
        const std::string& Error() const { return m_error; }

    private:
        bool Failed(const char* what);
        std::string m_dir, m_path;
        std::int64_t m_id;
        int m_fd = -1;
        std::uint64_t m_size = 0; // written plus gathered
        std::string m_gathered;
        std::string m_error;
    };
    // Reads one source. False: the pack is missing, shorter than the slice, or unreadable.
    bool Read(std::int64_t id, std::uint64_t offset, std::uint64_t length, std::string& out) const;
    // Removes a pack's file; a missing one counts as removed.
    bool Remove(std::int64_t id) const;
    // The ids of the pack files present (names that are not packs are left alone).
    std::vector<std::int64_t> Present() const;
    // The size of a pack's file, or -1.
    std::int64_t Size(std::int64_t id) const;
    // The checksum (CSourceChecksum) of a whole pack's file, read in pieces. False: missing or
    // unreadable.
    bool Checksum(std::int64_t id, std::uint32_t& crc) const;

    // ---- The packs as the store's database records them ----
    // The calls below take the store's connection and run under the store's lock; a failed step
    // throws CSqlError (see SqlDb.h).
    //
    // The source of a row selected as kSourceColumns (raw, pack, pack_offset, pack_length, crc)
    // from column col on, held to its checksum. ReadSource: false when missing or damaged;
    // SourceAt throws then (the operation fails); SourceForIndex gives an empty source.
    static constexpr const char* kSourceColumns = "s.raw, s.pack, s.pack_offset, s.pack_length, s.crc";
    bool ReadSource(const CSqlStmt& st, int col, std::string& out) const;
    std::string SourceAt(const CSqlStmt& st, int col) const;
    std::string SourceForIndex(const CSqlStmt& st, int col) const;
    // Removes a pack the database made and then the record that it made it.
    void ForgetPack(CSqlDb& db, std::int64_t id) const;
    // Removes packs no message uses anymore; with orphans also pack files no row names (only
    // while no receive run can be between writing a pack and committing it). Never throws: what
    // fails is left for the next sweep.
    void SweepPacks(CSqlDb& db, bool orphans) const;
    // Moves the sources of packs mostly unused into the database, so those packs can go.
    void UnpackSparse(CSqlDb& db) const;

private:
    bool EnsureFolder(std::string& error);
    std::string DataFolder() const;

    mutable std::mutex m_mutex; // m_dataDir, m_dir, m_last, m_folderSynced
    std::string m_dataDir;
    std::string m_dir;
    std::int64_t m_last = 0; // the highest id this object wrote or saw
    bool m_folderSynced = false;
};
