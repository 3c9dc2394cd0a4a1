// The store's schema: how each version came about, and the SQL functions it needs.

#include "engine/store/MailStoreImpl.h"
#include "engine/store/SourceChecksum.h"

#include <iterator>
#include <string>

namespace {
// Each step takes the schema from version i to i + 1; a new version appends a step.
void MigrateTo1(CSqlDb& db)
{
    db.Exec(R"sql(
CREATE TABLE folders(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER REFERENCES folders(id),
  kind INTEGER NOT NULL,
  name TEXT NOT NULL);
CREATE INDEX folders_parent ON folders(parent);
CREATE TABLE messages(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  folder INTEGER NOT NULL REFERENCES folders(id),
  state INTEGER NOT NULL,
  unread INTEGER NOT NULL,
  has_att INTEGER NOT NULL,
  body_type INTEGER NOT NULL,
  received INTEGER NOT NULL,
  header_date INTEGER NOT NULL,
  sent INTEGER NOT NULL,
  size INTEGER NOT NULL,
  has_sender INTEGER NOT NULL,
  sender_name TEXT NOT NULL,
  sender_addr TEXT NOT NULL,
  to_list BLOB NOT NULL,
  cc_list BLOB NOT NULL,
  bcc_list BLOB NOT NULL,
  subject TEXT NOT NULL,
  message_id TEXT NOT NULL,
  send_error TEXT NOT NULL DEFAULT '',
  indexed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX messages_folder ON messages(folder, id);
CREATE TABLE sources(
  id INTEGER PRIMARY KEY REFERENCES messages(id) ON DELETE CASCADE,
  raw BLOB NOT NULL);
CREATE TABLE uidls(
  account TEXT NOT NULL,
  uidl TEXT NOT NULL,
  PRIMARY KEY(account, uidl)) WITHOUT ROWID;
CREATE VIRTUAL TABLE search USING fts5(subject, body, tokenize = 'trigram');
)sql");
}

// Sources of received batches may live in pack files (see CSourcePacks): such a row has an empty
// raw and names its pack and stretch. packs.live counts the rows naming a pack, kept by triggers
// so that every way a row goes (a deleted message, a folder's messages) is counted.
void MigrateTo2(CSqlDb& db)
{
    db.Exec(R"sql(
CREATE TABLE packs(
  id INTEGER PRIMARY KEY,
  live INTEGER NOT NULL DEFAULT 0);
ALTER TABLE sources ADD COLUMN pack INTEGER REFERENCES packs(id);
ALTER TABLE sources ADD COLUMN pack_offset INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sources ADD COLUMN pack_length INTEGER NOT NULL DEFAULT 0;
CREATE INDEX sources_pack ON sources(pack) WHERE pack IS NOT NULL;
CREATE TRIGGER sources_pack_added AFTER INSERT ON sources WHEN NEW.pack IS NOT NULL BEGIN
  UPDATE packs SET live = live + 1 WHERE id = NEW.pack;
END;
CREATE TRIGGER sources_pack_dropped AFTER DELETE ON sources WHEN OLD.pack IS NOT NULL BEGIN
  UPDATE packs SET live = live - 1 WHERE id = OLD.pack;
END;
CREATE TRIGGER sources_pack_changed AFTER UPDATE OF pack ON sources BEGIN
  UPDATE packs SET live = live - 1 WHERE id = OLD.pack;
  UPDATE packs SET live = live + 1 WHERE id = NEW.pack;
END;
)sql");
}

// Every source and pack gets a checksum (CSourceChecksum), so damage on the disk shows as damage.
// own_packs keeps the ids of the pack files this database made: only those may ever be swept as
// orphans (a pack it does not know may hold mail a lost or older database no longer names).
// Rows from before get their checksums here (the SQL functions of RegisterChecksumFunctions);
// a source that cannot be read keeps NULL, which reads as "not known", never as damage.
void MigrateTo3(CSqlDb& db)
{
    db.Exec(R"sql(
ALTER TABLE sources ADD COLUMN crc INTEGER;
ALTER TABLE packs ADD COLUMN crc INTEGER;
CREATE TABLE own_packs(id INTEGER PRIMARY KEY);
INSERT INTO own_packs(id) SELECT id FROM packs;
UPDATE packs SET crc = pack_file_crc(id);
UPDATE sources SET crc = CASE WHEN pack IS NULL THEN source_crc(raw)
                              ELSE pack_source_crc(pack, pack_offset, pack_length) END;
)sql");
}

// The size the server announced for the message a UIDL was stored from: a server that repeats a
// UIDL must not make another message count as stored. Older rows have none (NULL).
void MigrateTo4(CSqlDb& db)
{
    db.Exec("ALTER TABLE uidls ADD COLUMN size INTEGER;");
}

// The search index keeps words, not trigrams: a contentless word index without positions, over
// text folded with full Unicode rules (see SearchText.h), is a fraction of the corpus on disk and
// fills ten times faster. Every message is indexed again, in the background.
void MigrateTo5(CSqlDb& db)
{
    db.Exec(R"sql(
DROP TABLE IF EXISTS search_terms;
DROP TABLE IF EXISTS search;
DROP INDEX IF EXISTS messages_unindexed;
CREATE VIRTUAL TABLE search USING fts5(text, content = '', detail = none, columnsize = 0, tokenize = 'mbword');
CREATE VIRTUAL TABLE search_terms USING fts5vocab(search, 'row');
UPDATE messages SET indexed = 0 WHERE indexed <> 0;
CREATE INDEX messages_unindexed ON messages(id) WHERE indexed = 0;
)sql");
}

using Migration = void (*)(CSqlDb&);
constexpr Migration kMigrations[] = {&MigrateTo1, &MigrateTo2, &MigrateTo3, &MigrateTo4, &MigrateTo5};
static_assert(std::size(kMigrations) == CMailStore::kSchemaVersion);

void SqlSourceCrc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const void* data = sqlite3_value_blob(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    sqlite3_result_int64(ctx,
                         CSourceChecksum::Of(std::string_view(static_cast<const char*>(data), data ? n : 0)));
}

void SqlPackSourceCrc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto* packs = static_cast<const CSourcePacks*>(sqlite3_user_data(ctx));
    const std::int64_t offset = sqlite3_value_int64(argv[1]), length = sqlite3_value_int64(argv[2]);
    std::string raw;
    if (offset < 0 || length < 0 ||
        !packs->Read(sqlite3_value_int64(argv[0]), static_cast<std::uint64_t>(offset),
                     static_cast<std::uint64_t>(length), raw))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, CSourceChecksum::Of(raw));
}

void SqlPackFileCrc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto* packs = static_cast<const CSourcePacks*>(sqlite3_user_data(ctx));
    std::uint32_t crc = 0;
    if (packs->Checksum(sqlite3_value_int64(argv[0]), crc))
        sqlite3_result_int64(ctx, crc);
    else
        sqlite3_result_null(ctx);
}

} // namespace

namespace mailstore {
void Migrate(CSqlDb& db, int from)
{
    for (int v = from; v < CMailStore::kSchemaVersion; ++v) {
        CSqlTxn txn(db);
        kMigrations[v](db);
        db.SetUserVersion(v + 1);
        txn.Commit();
    }
}

void RegisterChecksumFunctions(CSqlDb& db, const CSourcePacks& packs)
{
    void* user = const_cast<CSourcePacks*>(&packs);
    sqlite3_create_function_v2(db.Handle(), "source_crc", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &SqlSourceCrc, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db.Handle(), "pack_source_crc", 3, SQLITE_UTF8, user, &SqlPackSourceCrc,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db.Handle(), "pack_file_crc", 1, SQLITE_UTF8, user, &SqlPackFileCrc, nullptr,
                               nullptr, nullptr);
}

} // namespace mailstore
