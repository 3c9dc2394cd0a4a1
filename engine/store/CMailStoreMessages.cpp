// The store's message records and sources, and the fields kept of a message beside its source
// (see CMailStore.h).

#include "engine/mime/MimeMessage.h"
#include "engine/store/AddressListBlob.h"
#include "engine/store/MailStoreImpl.h"
#include "engine/store/SearchText.h"
#include "engine/store/SourceChecksum.h"

#include <algorithm>
#include <cstring>

using mailstore::EncodeList;
using mailstore::FillInfo;
using mailstore::InfoQuery;

namespace {
// FillInfo reads these columns by position, 0 for id up to 17 for send_error, so a column added,
// removed or moved here needs the same change there. Adding at the end leaves the existing numbers
// as they are.
constexpr const char* kInfoColumns = "id, folder, state, unread, has_att, body_type, received, header_date, "
                                     "sent, size, has_sender, sender_name, "
                                     "sender_addr, to_list, cc_list, bcc_list, subject, send_error";
} // namespace

namespace mailstore {
std::string EncodeList(const std::vector<TAddress>& list)
{
    return AddressListBlob::Encode(list);
}

// The views in out point into blob, so they last no longer than the memory behind it; for a column
// of a statement that means until the next step.
void DecodeList(std::string_view blob, std::vector<TAddressView>& out)
{
    AddressListBlob::Decode(blob, out);
}

// Goes through the views of DecodeList and then turns each into an owning TAddress, so the result
// may outlive blob.
std::vector<TAddress> DecodeListCopy(std::string_view blob)
{
    std::vector<TAddressView> views;
    DecodeList(blob, views);
    std::vector<TAddress> out;
    out.reserve(views.size());
    for (const auto& v : views)
        out.push_back(v.ToAddress());
    return out;
}

// Expects st to stand on a row of a query built by InfoQuery, since it takes the columns by their
// place in kInfoColumns. It does not step the statement itself: GetInfo and LoadFolder do that
// before each call.
void FillInfo(const CSqlStmt& st, CMessageInfo& info)
{
    info.SetMessageID(static_cast<MessageID>(st.Int(0)));
    info.SetFolderID(static_cast<FolderID>(st.Int(1)));
    info.SetState(static_cast<std::uint32_t>(st.Int(2)));
    info.SetUnread(st.Int(3) != 0);
    info.SetHasAttachments(st.Int(4) != 0);
    info.SetBodyType(static_cast<std::uint32_t>(st.Int(5)));
    info.SetReceivedDate(st.Int(6));
    info.SetHeaderDate(st.Int(7));
    info.SetSentDate(st.Int(8));
    // The column is 64 bits wide and the field 32, so a larger size is held at the maximum instead
    // of wrapping: 5000000000 becomes 4294967295, where a bare cast would give 705032704.
    info.SetSize(static_cast<std::uint32_t>(std::min<std::int64_t>(st.Int(9), 0xFFFFFFFF)));
    // The texts are gathered as views into the current row and handed over in one call, while st
    // still stands on that row.
    CMessageInfo::TTexts t;
    t.hasSender = st.Int(10) != 0;
    t.sender = TAddressView{st.View(11), st.View(12)};
    DecodeList(st.View(13), t.lists[RL_TO]);
    DecodeList(st.View(14), t.lists[RL_CC]);
    DecodeList(st.View(15), t.lists[RL_BCC]);
    t.subject = st.View(16);
    t.lastSendError = st.View(17);
    info.SetTexts(t);
}

// The clause is appended as it stands, so it must bring its own WHERE and be fixed text, with
// values left to placeholders. Callers keep the result in a static, so the string is built once.
std::string InfoQuery(const char* where)
{
    return std::string("SELECT ") + kInfoColumns + " FROM messages " + where;
}

// Writes the messages row alone; the caller must add the matching sources row in the same
// transaction, as InsertRow does. The size is passed apart from the fields because the source may
// lie in a pack rather than in a string at hand.
MessageID InsertMessageRow(CSqlDb& db, FolderID folder, const TStoredFields& f, std::uint64_t size,
                           bool indexed)
{
    CSqlStmt st = db.Prepare(
        "INSERT INTO messages(folder, state, unread, has_att, body_type, received, header_date, sent, size, "
        "has_sender, sender_name, sender_addr, to_list, cc_list, bcc_list, subject, message_id, indexed) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The numbers follow the column list above, 18 of each. The encoded address lists are
    // temporaries that live until the end of this whole statement, so Run has to stay in the same
    // chain as the binds.
    st.Bind(1, static_cast<std::int64_t>(folder))
        .Bind(2, static_cast<std::int64_t>(f.state))
        .Bind(3, f.unread ? 1 : 0)
        .Bind(4, f.hasAttachments ? 1 : 0)
        .Bind(5, static_cast<std::int64_t>(f.bodyType))
        .Bind(6, f.received)
        .Bind(7, f.headerDate)
        .Bind(8, f.sent)
        .Bind(9, static_cast<std::int64_t>(size))
        .Bind(10, f.hasSender ? 1 : 0)
        // An empty view with no data would bind NULL; these columns hold '' when there is no sender.
        .Bind(11, f.hasSender ? std::string_view(f.sender.name) : std::string_view(""))
        .Bind(12, f.hasSender ? std::string_view(f.sender.address) : std::string_view(""))
        .BindBlob(13, EncodeList(f.to))
        .BindBlob(14, EncodeList(f.cc))
        .BindBlob(15, EncodeList(f.bcc))
        .Bind(16, f.subject)
        .Bind(17, f.messageIdHeader)
        .Bind(18, indexed ? 1 : 0)
        .Run();
    // SQLite picks the id, as the insert names none.
    const std::int64_t id = db.LastInsertId();
    // The database counts ids in 64 bits, but a MessageID must stay below INVALID_MESSAGE_ID,
    // which means "no message". The row is already inserted at this point, so the throw has to
    // keep the caller from committing.
    if (id <= 0 || id >= static_cast<std::int64_t>(INVALID_MESSAGE_ID))
        throw CSqlError(SQLITE_FULL, "message ids exhausted");
    return static_cast<MessageID>(id);
}
} // namespace mailstore

// ---------------------------------------------------------------------------------------------
// Messages

bool CMailStore::GetInfo(FolderID folder, MessageID message, CMessageInfo& info) const
{
    // Guard is not const, hence the cast; the work passed to it here only reads.
    return const_cast<CMailStore*>(this)->Guard([&] {
        static const std::string sql = InfoQuery("WHERE id = ? AND folder = ?");
        CSqlStmt st = m_db.Prepare(sql.c_str());
        st.Bind(1, static_cast<std::int64_t>(message)).Bind(2, static_cast<std::int64_t>(folder));
        // A message that exists but lies in another folder counts as not found too, and info is
        // left as it was.
        if (!st.Step())
            return false;
        FillInfo(st, info);
        return true;
    });
}

// Appends to out without clearing it, in order of id. An unknown folder gives false, while a known
// folder with no messages gives true and adds nothing.
bool CMailStore::LoadFolder(FolderID folder, std::vector<CMessageInfo>& out) const
{
    return const_cast<CMailStore*>(this)->Guard([&] {
        if (!m_folders.count(folder))
            return false;
        static const std::string sql = InfoQuery("WHERE folder = ? ORDER BY id");
        CSqlStmt st = m_db.Prepare(sql.c_str());
        st.Bind(1, static_cast<std::int64_t>(folder));
        while (st.Step()) {
            // The element is made first and filled in place, so no finished CMessageInfo has to be
            // copied into the vector.
            out.emplace_back();
            FillInfo(st, out.back());
        }
        return true;
    });
}

// An unknown folder is not told apart from an empty one: both give an empty list.
std::vector<MessageID> CMailStore::MessageIds(FolderID folder) const
{
    std::vector<MessageID> out;
    const_cast<CMailStore*>(this)->Guard([&] {
        CSqlStmt st = m_db.Prepare("SELECT id FROM messages WHERE folder = ? ORDER BY id");
        st.Bind(1, static_cast<std::int64_t>(folder));
        while (st.Step())
            out.push_back(static_cast<MessageID>(st.Int(0)));
        return true;
    });
    return out;
}

// Gives no value when the message is not in this folder, so callers such as Replace and Destroy
// use it as their test of existence as well. They call it from inside their own Guard, so Guard
// has to allow being entered again on the same thread.
std::optional<std::uint32_t> CMailStore::State(FolderID folder, MessageID message) const
{
    std::optional<std::uint32_t> state;
    const_cast<CMailStore*>(this)->Guard([&] {
        CSqlStmt st = m_db.Prepare("SELECT state FROM messages WHERE id = ? AND folder = ?");
        st.Bind(1, static_cast<std::int64_t>(message)).Bind(2, static_cast<std::int64_t>(folder));
        if (st.Step())
            state = static_cast<std::uint32_t>(st.Int(0));
        return true;
    });
    return state;
}

bool CMailStore::Raw(FolderID folder, MessageID message, std::string& raw) const
{
    return const_cast<CMailStore*>(this)->Guard([&] {
        // The sources table is matched by id alone and has no part in folders; the join with
        // messages is what holds the request to the given folder.
        static const std::string sql = std::string("SELECT ") + CSourcePacks::kSourceColumns +
                                       " FROM sources s JOIN messages m ON m.id = s.id "
                                       "WHERE m.id = ? AND m.folder = ?";
        CSqlStmt st = m_db.Prepare(sql.c_str());
        st.Bind(1, static_cast<std::int64_t>(message)).Bind(2, static_cast<std::int64_t>(folder));
        if (!st.Step())
            return false;
        // The source columns open the select list, hence column 0. On a missing row the method has
        // already returned, with raw untouched.
        raw = m_packs.SourceAt(st, 0);
        return true;
    });
}

// Must run inside the caller's transaction, and newId means nothing until that commits. With
// packed given, the source already lies in a pack: raw is not looked at, the size comes from the
// slice and the checksum from packed. Otherwise raw goes into the database, with crc saving a
// second computation when the caller already has it.
void CMailStore::InsertRow(Change& change, FolderID folder, const TStoredFields& f, const std::string& raw,
                           MessageID& newId, const TPackRef* packed, const std::uint32_t* crc)
{
    Touch(change, folder);
    const MessageID id =
        mailstore::InsertMessageRow(m_db, folder, f, packed ? packed->slice.length : raw.size(), false);
    // A packed source leaves raw empty and names its place instead. Readers go by whether pack is
    // NULL, not by whether raw is empty, so an empty message kept in the database stays distinct
    // from a packed one.
    if (packed)
        m_db.Prepare("INSERT INTO sources(id, raw, pack, pack_offset, pack_length, crc) VALUES (?, X'', ?, "
                     "?, ?, ?)")
            .Bind(1, static_cast<std::int64_t>(id))
            .Bind(2, packed->pack)
            .Bind(3, static_cast<std::int64_t>(packed->slice.offset))
            .Bind(4, static_cast<std::int64_t>(packed->slice.length))
            .Bind(5, static_cast<std::int64_t>(packed->crc))
            .Run();
    else
        m_db.Prepare("INSERT INTO sources(id, raw, crc) VALUES (?, ?, ?)")
            .Bind(1, static_cast<std::int64_t>(id))
            .BindBlob(2, raw)
            .Bind(3, static_cast<std::int64_t>(crc ? *crc : CSourceChecksum::Of(raw)))
            .Run();
    newId = id;
    // In a delta, first is the change in the folder's message count and second the change in its
    // unread count; an unread message adds 1 to both, a read one only to the first.
    change.delta[folder].first += 1;
    change.delta[folder].second += f.unread ? 1 : 0;
    change.events.push_back({Change::MessageAdded, folder, newId, 0});
}

bool CMailStore::Insert(FolderID folder, const TStoredFields& fields, const std::string& raw,
                        MessageID& newId, const std::pair<std::string, std::string>* uidl, bool durable)
{
    // Set before anything can fail, so the caller sees INVALID_MESSAGE_ID whenever the insert does
    // not go through.
    newId = INVALID_MESSAGE_ID;
    return Guard([&] {
        if (!m_folders.count(folder))
            return false;
        // SQLite does not let this setting change inside a transaction, so it is raised before txn
        // is opened.
        if (durable)
            m_db.Exec("PRAGMA synchronous = FULL");
        // Puts the normal setting back on every way out, exceptions included. It is declared
        // before txn and so destroyed after it, when the transaction is over and the setting can
        // be changed again.
        struct Restore
        {
            CSqlDb& db;
            bool on;
            ~Restore()
            {
                if (on) {
                    // An exception leaving a destructor, perhaps while another is already on its
                    // way, would end the program, so a failure here is swallowed.
                    try {
                        db.Exec("PRAGMA synchronous = NORMAL");
                    } catch (const CSqlError&) {
                    }
                }
            }
        } restore{m_db, durable};
        Change change;
        CSqlTxn txn(m_db);
        // The id is kept in a local until Commit returns, so newId never shows an id whose row was
        // not committed.
        MessageID id = INVALID_MESSAGE_ID;
        InsertRow(change, folder, fields, raw, id);
        if (uidl)
            m_db.Prepare("INSERT OR IGNORE INTO uidls(account, uidl) VALUES (?, ?)")
                .Bind(1, uidl->first)
                .Bind(2, uidl->second)
                .Run();
        Commit(txn, change);
        newId = id;
        return true;
    });
}

// Does not look at the message's state: Destroy and Replace refuse a locked message before they
// call it. It needs an open transaction, as a throw from here can leave work half done.
void CMailStore::DestroyOne(Change& change, FolderID folder, MessageID id)
{
    Touch(change, folder);
    std::int64_t unread = 0;
    {
        // The unread flag has to be read before the row goes, because the folder's unread count is
        // corrected from it. The inner block finishes this statement before the delete runs.
        CSqlStmt st = m_db.Prepare("SELECT unread FROM messages WHERE id = ? AND folder = ?");
        st.Bind(1, static_cast<std::int64_t>(id)).Bind(2, static_cast<std::int64_t>(folder));
        if (!st.Step())
            throw CSqlError(SQLITE_NOTFOUND, "no such message");
        unread = st.Int(0) != 0 ? 1 : 0;
    }
    // The index keeps the words of a destroyed message: a contentless index cannot drop them
    // without the text, and ids are never given again, so they can never match a row.
    change.sourcesDropped = true;
    m_db.Prepare("DELETE FROM messages WHERE id = ? AND folder = ?")
        .Bind(1, static_cast<std::int64_t>(id))
        .Bind(2, static_cast<std::int64_t>(folder))
        .Run();
    // The counts below are lowered by exactly one message, so the delete must have removed exactly
    // one row.
    if (m_db.Changes() != 1)
        throw CSqlError(SQLITE_NOTFOUND, "no such message");
    change.delta[folder].first -= 1;
    change.delta[folder].second -= unread;
    change.events.push_back({Change::MessageRemoved, folder, id, 0});
}

// The message keeps its id, so its sources row, found by id, needs no change. The two folders must
// differ, which Move checks. An id listed twice is no longer in the first folder on its second
// turn and ends in the throw below.
void CMailStore::MoveOne(Change& change, FolderID from, MessageID id, FolderID to)
{
    Touch(change, from);
    Touch(change, to);
    CSqlStmt st = m_db.Prepare("SELECT state, unread FROM messages WHERE id = ? AND folder = ?");
    st.Bind(1, static_cast<std::int64_t>(id)).Bind(2, static_cast<std::int64_t>(from));
    if (!st.Step())
        throw CSqlError(SQLITE_NOTFOUND, "no such message");
    std::uint32_t state = static_cast<std::uint32_t>(st.Int(0));
    const std::int64_t unread = st.Int(1) != 0 ? 1 : 0;
    // A message being sent must not change folder under the sender; the throw gives up the whole
    // batch, not this one message.
    if (state == MS_LOCKED)
        throw CSqlError(SQLITE_LOCKED, "message is being sent");
    const FolderID outbox = m_special[FK_OUTBOX];
    // The waiting state belongs to the outbox: a draft moved in becomes waiting, and a waiting
    // message moved out becomes a draft again. Other states pass unchanged, as does a draft moved
    // between two ordinary folders.
    if (to == outbox && state == MS_DRAFT)
        state = MS_WAITING;
    else if (to != outbox && state == MS_WAITING)
        state = MS_DRAFT;
    // The folder need not be named here, as the select above has found the message in it within
    // the same transaction.
    m_db.Prepare("UPDATE messages SET folder = ?, state = ? WHERE id = ?")
        .Bind(1, static_cast<std::int64_t>(to))
        .Bind(2, static_cast<std::int64_t>(state))
        .Bind(3, static_cast<std::int64_t>(id))
        .Run();
    // An unread message takes 1 from both counts of the old folder and adds 1 to both of the new;
    // a read one leaves the unread counts alone.
    change.delta[from].first -= 1;
    change.delta[from].second -= unread;
    change.delta[to].first += 1;
    change.delta[to].second += unread;
    // A move is reported as a removal and an addition under the same id, in that order.
    change.events.push_back({Change::MessageRemoved, from, id, 0});
    change.events.push_back({Change::MessageAdded, to, id, 0});
}

// The new version gets a new id, returned in newId; the old id is gone for good. Both steps share
// one transaction, so a failure between them cannot cost the old message.
bool CMailStore::Replace(FolderID folder, MessageID old, const TStoredFields& fields, const std::string& raw,
                         MessageID& newId)
{
    newId = INVALID_MESSAGE_ID;
    return Guard([&] {
        auto state = State(folder, old);
        // An unknown folder needs no test of its own, since no message is found in it.
        if (!state || *state == MS_LOCKED)
            return false;
        Change change;
        CSqlTxn txn(m_db);
        // Both steps add to the same delta: replacing an unread message by a read one gives a
        // total of -1 + 1 = 0 and an unread change of -1.
        DestroyOne(change, folder, old);
        MessageID id = INVALID_MESSAGE_ID;
        InsertRow(change, folder, fields, raw, id);
        Commit(txn, change);
        newId = id;
        return true;
    });
}

// All or nothing: one id that is missing or locked stops the loop before Commit. An empty list
// succeeds without moving anything.
bool CMailStore::Move(FolderID folder, const std::vector<MessageID>& ids, FolderID target)
{
    return Guard([&] {
        if (!m_folders.count(folder) || !m_folders.count(target) || folder == target)
            return false;
        Change change;
        CSqlTxn txn(m_db);
        for (MessageID id : ids)
            MoveOne(change, folder, id, target);
        Commit(txn, change);
        return true;
    });
}

// Unlike Move, this accepts the same folder as source and target, and an id listed twice gives two
// copies. The ids in newIds stand in the order of ids.
bool CMailStore::Copy(FolderID folder, const std::vector<MessageID>& ids, FolderID target,
                      std::vector<MessageID>* newIds)
{
    return Guard([&] {
        if (!m_folders.count(folder) || !m_folders.count(target))
            return false;
        Change change;
        Touch(change, target);
        std::vector<MessageID> made;
        CSqlTxn txn(m_db);
        const FolderID outbox = m_special[FK_OUTBOX];
        for (MessageID id : ids) {
            // The copy's state follows the target like a move's.
            m_db.Prepare("INSERT INTO messages(folder, state, unread, has_att, body_type, received, "
                         "header_date, sent, "
                         "size, has_sender, sender_name, sender_addr, to_list, cc_list, bcc_list, subject, "
                         "message_id, "
                         "send_error) "
                         "SELECT ?1, CASE WHEN state = 3 THEN 2 WHEN ?1 = ?3 AND state = 1 THEN 2 "
                         "WHEN ?1 <> ?3 AND state = 2 THEN 1 ELSE state END, unread, has_att, body_type, "
                         "received, "
                         "header_date, sent, size, has_sender, sender_name, sender_addr, to_list, cc_list, "
                         "bcc_list, "
                         "subject, message_id, '' FROM messages WHERE id = ?2 AND folder = ?4")
                .Bind(1, static_cast<std::int64_t>(target))
                .Bind(2, static_cast<std::int64_t>(id))
                .Bind(3, static_cast<std::int64_t>(outbox))
                .Bind(4, static_cast<std::int64_t>(folder))
                .Run();
            // The select inside the insert yields no row when the message is not in the source
            // folder, which SQL does not treat as an error, so the row count has to tell.
            if (m_db.Changes() != 1)
                throw CSqlError(SQLITE_NOTFOUND, "no such message");
            const std::int64_t nid = m_db.LastInsertId();
            {
                // The flag was copied inside the database and never passed through this code, so
                // it is read back from the new row for the unread count.
                CSqlStmt u = m_db.Prepare("SELECT unread FROM messages WHERE id = ?");
                u.Bind(1, nid);
                change.delta[target].first += 1;
                change.delta[target].second += u.Step() && u.Int(0) != 0 ? 1 : 0;
            }
            // For a packed source this copies only the reference, so both messages share the same
            // bytes in the pack; a source held in the database is duplicated.
            m_db.Prepare("INSERT INTO sources(id, raw, pack, pack_offset, pack_length, crc) "
                         "SELECT ?, raw, pack, pack_offset, pack_length, crc FROM sources WHERE id = ?")
                .Bind(1, nid)
                .Bind(2, static_cast<std::int64_t>(id))
                .Run();
            made.push_back(static_cast<MessageID>(nid));
            change.events.push_back({Change::MessageAdded, target, static_cast<MessageID>(nid), 0});
        }
        Commit(txn, change);
        // Filled after the commit, so a failed copy leaves the caller's list as it was.
        if (newIds)
            *newIds = std::move(made);
        return true;
    });
}

bool CMailStore::Destroy(FolderID folder, const std::vector<MessageID>& ids)
{
    return Guard([&] {
        if (!m_folders.count(folder))
            return false;
        Change change;
        CSqlTxn txn(m_db);
        for (MessageID id : ids) {
            auto state = State(folder, id);
            // Returning here skips Commit for the messages already handled as well. An id listed
            // twice ends here too, as its first turn has removed the row.
            if (!state || *state == MS_LOCKED)
                return false;
            DestroyOne(change, folder, id);
        }
        Commit(txn, change);
        return true;
    });
}

bool CMailStore::SetUnread(FolderID folder, const std::vector<MessageID>& ids, bool unread)
{
    return Guard([&] {
        if (!m_folders.count(folder))
            return false;
        Change change;
        Touch(change, folder);
        CSqlTxn txn(m_db);
        for (MessageID id : ids) {
            CSqlStmt st = m_db.Prepare("SELECT unread FROM messages WHERE id = ? AND folder = ?");
            st.Bind(1, static_cast<std::int64_t>(id)).Bind(2, static_cast<std::int64_t>(folder));
            // One unknown id fails the whole call, with nothing committed.
            if (!st.Step())
                return false;
            // A message already as wanted gets no write, event or count. Marking three messages
            // read when one is read already gives an unread change of -2, not -3, and an id listed
            // twice counts once.
            if ((st.Int(0) != 0) == unread)
                continue;
            m_db.Prepare("UPDATE messages SET unread = ? WHERE id = ?")
                .Bind(1, unread ? 1 : 0)
                .Bind(2, static_cast<std::int64_t>(id))
                .Run();
            change.delta[folder].second += unread ? 1 : -1;
            change.events.push_back({Change::UnreadChanged, folder, id, unread ? 1u : 0u});
        }
        Commit(txn, change);
        return true;
    });
}

// A locked message is not refused here, unlike in Move and Destroy, so this call can also release
// one.
bool CMailStore::SetState(FolderID folder, MessageID message, std::uint32_t state)
{
    return Guard([&] {
        auto old = State(folder, message);
        // MS_LOCKED is taken as the highest valid state; a new state above it would be rejected
        // until this test is widened.
        if (!old || state > MS_LOCKED)
            return false;
        // Nothing to change counts as success, with no transaction and no event.
        if (*old == state)
            return true;
        Change change;
        CSqlTxn txn(m_db);
        m_db.Prepare("UPDATE messages SET state = ? WHERE id = ?")
            .Bind(1, static_cast<std::int64_t>(state))
            .Bind(2, static_cast<std::int64_t>(message))
            .Run();
        // The folder's counts cover messages and unread ones, not states, so no delta goes with
        // this event.
        change.events.push_back({Change::StateChanged, folder, message, state});
        Commit(txn, change);
        return true;
    });
}

// Takes read messages whose state is 0 and whose date lies strictly before cutoff, in order of id.
// It only lists them; nothing is changed.
std::vector<MessageID> CMailStore::ReadMessagesBefore(FolderID folder, MailDate cutoff) const
{
    std::vector<MessageID> out;
    const_cast<CMailStore*>(this)->Guard([&] {
        // The received date counts; a message without a real one goes by its header date.
        CSqlStmt st = m_db.Prepare(
            "SELECT id FROM messages WHERE folder = ?1 AND unread = 0 AND state = 0 AND "
            "CASE WHEN received > ?3 THEN received WHEN header_date > ?3 THEN header_date ELSE NULL END < ?2 "
            "ORDER BY id");
        // INVALID_MAIL_DATE is the floor a date must exceed to count as real. With a cutoff of
        // 1000, a message received at 1200 stays out even if its header says 800. If neither date
        // is real the CASE gives NULL, and a comparison with NULL is not true, so an undated
        // message is never listed.
        st.Bind(1, static_cast<std::int64_t>(folder)).Bind(2, cutoff).Bind(3, INVALID_MAIL_DATE);
        while (st.Step())
            out.push_back(static_cast<MessageID>(st.Int(0)));
        return true;
    });
    return out;
}

// ---------------------------------------------------------------------------------------------
// Parsing (the MIME side)

TStoredFields CMailStore::FieldsFromRaw(std::string_view raw, std::string* searchText)
{
    // Works on the raw text alone and does not touch the store. The caller passes searchText only
    // when it wants the words too, as that takes the full summary instead of just the headers.
    mime::TParsedHeaders h;
    if (searchText) {
        mime::TMessageSummary summary = mime::Summarise(raw);
        h = std::move(summary.headers);
        *searchText = SearchText::DistinctWords(SearchText::Fold(summary.searchText));
    } else {
        h = mime::ParseHeaders(raw);
    }
    // The received date, unread flag and state cannot be told from the source, so they keep their
    // initial values here and are for the caller to set.
    TStoredFields f;
    f.hasAttachments = h.hasAttachments;
    f.bodyType = h.bodyType;
    // The header's date serves as both the header date and the sent date.
    f.headerDate = h.date;
    f.sent = h.date;
    f.hasSender = h.hasFrom;
    f.sender = h.from;
    f.to = h.to;
    f.cc = h.cc;
    f.bcc = h.bcc;
    f.subject = h.subject;
    f.messageIdHeader = h.messageId;
    return f;
}
