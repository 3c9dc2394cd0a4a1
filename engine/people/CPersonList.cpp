/*
 * Keeps persons (an id, a display name and a mail address) in a SQLite file and mirrors them in a
 * map that lookups are served from. Open loads the file into the map. A change is validated,
 * written to the database, then applied to the map and posted to the subscribers, so a failed
 * write leaves the map as it was. Writers hold dbMutex for the whole change but dataMutex only
 * around map access, which lets lookups go on during SQL work. A closed list is an empty map with
 * open false: lookups find nothing and changes are refused.
 */
#include "maileng/CPersonList.h"

#include "engine/notify/CSubscriberList.h"
#include "engine/people/ListDb.h"
#include "engine/people/TextFold.h"
#include "maileng/Notifications.h"

#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace {
constexpr std::int32_t kPersonListAppId = 0x4D425050; // marks our person-list files
// Raising this makes listdb::Open run the schema text on files of a lower version, so its
// statements must cope with tables that already exist.
constexpr int kSchemaVersion = 1;

// Bytes from 0x80 up do not count as control characters, so the parts of a multibyte UTF-8
// character pass.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Takes single bytes, so it lets through everything from 0x80 up; AddressIsValidInternetAddress
// has checked the UTF-8 sequences as a whole before this runs.
bool IsAtext(unsigned char c)
{
    return IsAsciiAlnum(c) || c >= 0x80 || std::strchr("!#$%&'*+/=?^_`{|}~-", c) != nullptr;
}

// Dots may only stand between other characters: a.b passes, while .a, a. and a..b fail, the last
// because prev still holds the first dot.
bool IsDotAtom(std::string_view s)
{
    if (s.empty() || s.front() == '.' || s.back() == '.')
        return false;
    char prev = 0;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '.') {
            if (prev == '.')
                return false;
        } else if (!IsAtext(c)) {
            return false;
        }
        prev = ch;
    }
    return true;
}

// Checks the bytes between the outer quotes. A backslash consumes the byte after it by advancing
// i, so an escaped quote is not taken for a bare one, which is refused.
bool IsQuotedString(std::string_view s)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return false;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\\') {
            // For the four bytes quote, a, backslash, quote, the backslash is at i = 2 and 2 + 2
            // >= 4 refuses the text.
            if (i + 2 >= s.size()) // the escape would swallow the closing quote
                return false;
            const auto next = static_cast<unsigned char>(s[++i]);
            if (IsControl(next) && next != '\t')
                return false;
            continue;
        }
        if (c == '"' || (IsControl(c) && c != '\t'))
            return false;
    }
    return true;
}

bool IsIPv4Literal(std::string_view s)
{
    int parts = 0;
    std::size_t i = 0;
    // i can equal the size after a final dot, as in "1.2.3."; the loop must run once more so that
    // the empty last part is refused.
    while (i <= s.size()) {
        std::size_t j = i;
        int value = 0;
        // Stops after three digits, so value stays at 999 or less. A fourth digit is then met
        // where a dot is expected, and the text fails.
        while (j < s.size() && s[j] >= '0' && s[j] <= '9' && j - i < 3)
            value = value * 10 + (s[j++] - '0');
        if (j == i || value > 255)
            return false;
        ++parts;
        if (j == s.size())
            break;
        if (s[j] != '.')
            return false;
        i = j + 1;
    }
    return parts == 4;
}

// Accepts a bracketed IPv4 address or at least two dot-separated labels of 1 to 63 bytes, none
// starting or ending with a hyphen. "localhost" fails for having one label, "example.org." for its
// empty last one.
bool IsDomain(std::string_view s)
{
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']')
        return IsIPv4Literal(s.substr(1, s.size() - 2));
    int labels = 0;
    bool lastAllDigits = false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = s.find('.', start);
        const std::string_view label = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        lastAllDigits = true;
        for (char ch : label) {
            const auto c = static_cast<unsigned char>(ch);
            if (!IsAsciiAlnum(c) && c != '-' && c < 0x80)
                return false;
            if (!(c >= '0' && c <= '9'))
                lastAllDigits = false;
        }
        ++labels;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // A bare dotted number is an unbracketed IP address, not a domain.
    return labels >= 2 && !lastAllDigits;
}

// Turns a name from a message header into one the list accepts.
std::string CleanName(const std::string& name, const std::string& address)
{
    std::string out;
    // A name that is not valid UTF-8 is dropped whole, which leads to the fallback below.
    if (textfold::Utf8Length(name) != std::string::npos) {
        for (char ch : name) {
            const auto c = static_cast<unsigned char>(ch);
            const bool bad = IsControl(c) || std::strchr(";,<>@", ch) != nullptr;
            // Forbidden characters become spaces, and a space is skipped at the start or after
            // another one: "Doe, John" turns into "Doe John", not a name with two spaces.
            const char put = bad ? ' ' : ch;
            if (put == ' ' && (out.empty() || out.back() == ' '))
                continue;
            out.push_back(put);
        }
    }
    out = textfold::Trim(out);
    // Nothing usable was left, so the part of the address before the first @ serves as the name,
    // with the forbidden characters removed instead of replaced.
    if (out.empty()) {
        const std::size_t at = address.find('@');
        out = at == std::string::npos ? address : address.substr(0, at);
        std::string cleaned;
        for (char ch : out) {
            if (!IsControl(static_cast<unsigned char>(ch)) && std::strchr(";,<>@", ch) == nullptr)
                cleaned.push_back(ch);
        }
        out = textfold::Trim(cleaned);
    }
    // Utf8Prefix counts characters without checking them, so it needs valid UTF-8. The name was
    // tested above, and the callers pass the address through AddressOk first.
    return textfold::Utf8Prefix(out, CPerson::GetMaxDisplayNameLength());
}

bool AddressOk(const std::string& address)
{
    return !address.empty() && CPersonList::AddressContainsNoDisallowedCharacters(address) &&
           CPersonList::AddressIsValidInternetAddress(address);
}
} // namespace

// State shared by all methods. A change takes dbMutex first and holds it to the end, so what it
// reads under a shared dataMutex stays true after that lock is released: only holders of dbMutex
// alter the map, nextId or open.
struct CPersonList::Impl
{
    explicit Impl(EPersonListKind k) : kind(k) {}

    EPersonListKind kind;
    // Serialises the connection: writes and VACUUM. Taken before dataMutex, never after.
    std::mutex dbMutex;
    // Used only with dbMutex held; lookups never touch it.
    CSqlDb db;
    // Guards the in-memory copy that every read uses.
    mutable std::shared_mutex dataMutex;
    // Ordered by id, which gives FindIf its lowest match and GetMaxPersonID its answer from the
    // last entry.
    std::map<PersonID, CPerson> persons;
    // The id for the next insert, mirrored in the meta table's next_id row. INVALID_PERSON_ID here
    // means the ids are used up.
    PersonID nextId = 0;
    bool open = false;
    // Not tied to the open file: Close leaves the subscribers in place, so they stay registered
    // across a reopen.
    CSubscriberList listeners;

    // Caller holds dbMutex.
    bool Insert(const std::string& name, const std::string& address, PersonID& newId)
    {
        PersonID id = 0;
        {
            // The shared lock ends before the SQL starts, so readers are not held up. The id
            // cannot be taken twice, since the caller's dbMutex keeps other inserts out.
            std::shared_lock lk(dataMutex);
            if (!open || nextId == INVALID_PERSON_ID)
                return false;
            id = nextId;
        }
        // The row and the raised counter are committed together; an exception before Commit rolls
        // both back, and the id stays free for the next attempt.
        const bool stored = SqlOk([&] {
            CSqlTxn tx(db);
            db.Prepare("INSERT INTO persons(id, name, address) VALUES(?1, ?2, ?3)")
                .Bind(1, std::int64_t(id))
                .Bind(2, name)
                .Bind(3, address)
                .Run();
            db.Prepare("UPDATE meta SET value = ?1 WHERE key = 'next_id'")
                .Bind(1, std::int64_t(id) + 1)
                .Run();
            tx.Commit();
            return true;
        });
        if (!stored)
            return false;
        {
            // Reached only after the commit, so readers never see a person that the file does not
            // hold.
            std::unique_lock lk(dataMutex);
            persons[id] = CPerson(id, name, address);
            nextId = id + 1;
        }
        newId = id;
        // Posted after dataMutex is released but still under dbMutex, so notifications go out in
        // the order of the changes.
        listeners.Post(0, WM_ME_PERSON_ADDED, 0, static_cast<std::intptr_t>(id));
        return true;
    }

    // Linear search that yields the lowest matching id and leaves id untouched when nothing
    // matches. It takes dataMutex itself, so the caller must not hold it.
    template <typename Pred> bool FindIf(Pred pred, PersonID& id) const
    {
        std::shared_lock lk(dataMutex);
        for (const auto& [pid, person] : persons) {
            if (pred(person)) {
                id = pid;
                return true;
            }
        }
        return false;
    }
};

CPersonList::CPersonList(EPersonListKind kind) : d(std::make_unique<Impl>(kind)) {}

CPersonList::~CPersonList()
{
    Close();
}

EPersonListKind CPersonList::GetKind() const
{
    return d->kind;
}

bool CPersonList::Open(const std::string& sqlitePath)
{
    // Must come before the lock below, because Close takes dbMutex too and a std::mutex cannot be
    // locked twice by one thread. A failed Open therefore leaves the list closed, even if another
    // file was open before.
    Close();
    std::lock_guard dl(d->dbMutex);
    if (!listdb::Open(d->db, sqlitePath, kPersonListAppId, kSchemaVersion,
                      "CREATE TABLE IF NOT EXISTS persons(id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                      "address TEXT NOT NULL);"
                      "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                      "INSERT OR IGNORE INTO meta(key, value) VALUES('next_id', 0);"))
        return false;
    // Filled without dataMutex; until the swap at the end, readers see an empty, closed list
    // instead of a partly loaded one.
    std::map<PersonID, CPerson> loaded;
    std::int64_t next = 0;
    const bool read = SqlOk([&] {
        CSqlStmt all = d->db.Prepare("SELECT id, name, address FROM persons ORDER BY id");
        while (all.Step()) {
            const std::int64_t id = all.Int(0);
            if (id < 0 || id >= std::int64_t(INVALID_PERSON_ID))
                continue; // not one of ours; never handed out
            loaded[PersonID(id)] = CPerson(PersonID(id), all.Text(1), all.Text(2));
            next = std::max(next, id + 1);
        }
        CSqlStmt meta = d->db.Prepare("SELECT value FROM meta WHERE key = 'next_id'");
        if (!meta.Step())
            return false;
        // The stored counter remembers deleted persons. If ids 0 to 7 were given out and 7 was
        // deleted, the rows alone give 7, but next_id is 8, so 7 is not reused. Should the counter
        // lag behind the rows, the rows win.
        next = std::max(next, meta.Int(0));
        return true;
    });
    if (!read) {
        d->db.Close();
        return false;
    }
    std::unique_lock lk(d->dataMutex);
    d->persons = std::move(loaded);
    // A counter at or past the limit is pinned to INVALID_PERSON_ID, which makes Insert refuse; a
    // plain cast could wrap round to an id in use.
    d->nextId = next >= std::int64_t(INVALID_PERSON_ID) ? INVALID_PERSON_ID : PersonID(next);
    d->open = true;
    return true;
}

// Waits for a running change by taking dbMutex, then locks out readers, in the order all methods
// keep. Harmless on a list that is already closed.
void CPersonList::Close()
{
    std::lock_guard dl(d->dbMutex);
    std::unique_lock lk(d->dataMutex);
    d->db.Close();
    d->persons.clear();
    d->nextId = 0;
    d->open = false;
}

bool CPersonList::IsOpen() const
{
    std::shared_lock lk(d->dataMutex);
    return d->open;
}

// Takes only dbMutex, so lookups carry on from the map while the file is rebuilt; changes wait.
bool CPersonList::Compact()
{
    std::lock_guard dl(d->dbMutex);
    return listdb::Compact(d->db);
}

// The limit counts characters, not bytes. An empty name is valid, so AddPerson can store a person
// without one.
bool CPersonList::IsValidName(const std::string& name)
{
    const std::size_t chars = textfold::Utf8Length(name);
    if (chars == std::string::npos || chars > CPerson::GetMaxDisplayNameLength())
        return false;
    for (char ch : name) {
        if (IsControl(static_cast<unsigned char>(ch)) || std::strchr(";,<>@", ch) != nullptr)
            return false;
    }
    return true;
}

// Unlike in names, @ is allowed, as an address needs it. An empty string passes here; AddressOk
// tests for that separately.
bool CPersonList::AddressContainsNoDisallowedCharacters(const std::string& address)
{
    for (char ch : address) {
        if (IsControl(static_cast<unsigned char>(ch)) || std::strchr(";,<>", ch) != nullptr)
            return false;
    }
    return true;
}

// Checks form only. The total and the local part's limit of 64 are counted in bytes, unlike the
// limit on names.
bool CPersonList::AddressIsValidInternetAddress(const std::string& address)
{
    if (address.size() > CPerson::GetMaxAddressLength() || textfold::Utf8Length(address) == std::string::npos)
        return false;
    // The last @ is the separator, since a quoted local part may contain one itself while a domain
    // may not.
    const std::size_t at = address.rfind('@');
    if (at == std::string::npos)
        return false;
    const std::string_view local(address.data(), at);
    const std::string_view domain(address.data() + at + 1, address.size() - at - 1);
    if (local.empty() || local.size() > 64)
        return false;
    if (!(local.front() == '"' ? IsQuotedString(local) : IsDotAtom(local)))
        return false;
    return IsDomain(domain);
}

// Gives 0 for an empty list, but 0 is also the first id handed out; GetPersonCount tells the two
// cases apart.
PersonID CPersonList::GetMaxPersonID() const
{
    std::shared_lock lk(d->dataMutex);
    return d->persons.empty() ? 0 : d->persons.rbegin()->first;
}

bool CPersonList::GetPerson(PersonID id, CPerson& person) const
{
    std::shared_lock lk(d->dataMutex);
    const auto it = d->persons.find(id);
    if (it == d->persons.end())
        return false;
    person = it->second;
    return true;
}

// Copies everything under one shared lock, so the result is a consistent snapshot in id order that
// later changes do not affect.
std::vector<CPerson> CPersonList::GetPersons() const
{
    std::shared_lock lk(d->dataMutex);
    std::vector<CPerson> out;
    out.reserve(d->persons.size());
    for (const auto& [id, person] : d->persons)
        out.push_back(person);
    return out;
}

std::size_t CPersonList::GetPersonCount() const
{
    std::shared_lock lk(d->dataMutex);
    return d->persons.size();
}

// Trims both texts before checking them and does not look for duplicates. newId is
// INVALID_PERSON_ID whenever this returns false.
bool CPersonList::AddPerson(const std::string& displayName, const std::string& address, PersonID& newId)
{
    newId = INVALID_PERSON_ID;
    const std::string name = textfold::Trim(displayName);
    const std::string addr = textfold::Trim(address);
    if (!IsValidName(name) || !AddressOk(addr))
        return false;
    std::lock_guard dl(d->dbMutex);
    return d->Insert(name, addr, newId);
}

// The address alone decides: if it is already listed, ignoring ASCII case, id gets the existing
// person, whose name is left unchanged, and the result is true. So true does not mean that a
// person was added.
bool CPersonList::AddPersonIfNew(const std::string& displayName, const std::string& address, PersonID& id)
{
    id = INVALID_PERSON_ID;
    const std::string addr = textfold::Trim(address);
    if (!AddressOk(addr))
        return false;
    const std::string name = CleanName(displayName, addr);
    // Under the write lock, so two threads adding the same sender cannot both add it.
    std::lock_guard dl(d->dbMutex);
    if (d->FindIf([&](const CPerson& p) { return textfold::EqualNoCase(p.GetAddress(), addr); }, id))
        return true;
    return IsValidName(name) && d->Insert(name, addr, id);
}

// Like AddPersonIfNew, but a person counts as present only when address and name both match, so
// one address can be listed under several names. The cleaned name is compared, since that is the
// form that gets stored.
bool CPersonList::AddPersonIfUnique(const std::string& displayName, const std::string& address, PersonID& id)
{
    id = INVALID_PERSON_ID;
    const std::string addr = textfold::Trim(address);
    if (!AddressOk(addr))
        return false;
    const std::string name = CleanName(displayName, addr);
    std::lock_guard dl(d->dbMutex);
    if (d->FindIf(
            [&](const CPerson& p) {
                return textfold::EqualNoCase(p.GetAddress(), addr) &&
                       textfold::EqualNoCase(p.GetDisplayName(), name);
            },
            id))
        return true;
    return IsValidName(name) && d->Insert(name, addr, id);
}

// Replaces name and address under the same id, by the rules of AddPerson and likewise without a
// duplicate check.
bool CPersonList::EditPerson(PersonID id, const std::string& displayName, const std::string& address)
{
    const std::string name = textfold::Trim(displayName);
    const std::string addr = textfold::Trim(address);
    if (!IsValidName(name) || !AddressOk(addr))
        return false;
    std::lock_guard dl(d->dbMutex);
    {
        std::shared_lock lk(d->dataMutex);
        if (!d->open || d->persons.find(id) == d->persons.end())
            return false;
    }
    // The file is changed first; on failure the map still agrees with it and nothing is posted.
    if (!SqlOk([&] {
            d->db.Prepare("UPDATE persons SET name = ?2, address = ?3 WHERE id = ?1")
                .Bind(1, std::int64_t(id))
                .Bind(2, name)
                .Bind(3, addr)
                .Run();
            return true;
        }))
        return false;
    {
        std::unique_lock lk(d->dataMutex);
        d->persons[id] = CPerson(id, name, addr);
    }
    d->listeners.Post(0, WM_ME_PERSON_CHANGED, 0, static_cast<std::intptr_t>(id));
    return true;
}

// Leaves next_id alone, so the id is not given to a later person.
bool CPersonList::DeletePerson(PersonID id)
{
    std::lock_guard dl(d->dbMutex);
    {
        std::shared_lock lk(d->dataMutex);
        if (!d->open || d->persons.find(id) == d->persons.end())
            return false;
    }
    if (!SqlOk([&] {
            d->db.Prepare("DELETE FROM persons WHERE id = ?1").Bind(1, std::int64_t(id)).Run();
            return true;
        }))
        return false;
    {
        std::unique_lock lk(d->dataMutex);
        d->persons.erase(id);
    }
    d->listeners.Post(0, WM_ME_PERSON_DELETED, 0, static_cast<std::intptr_t>(id));
    return true;
}

// With several persons at one address the lowest id is returned. id is INVALID_PERSON_ID when
// nothing matches.
bool CPersonList::FindPersonByAddress(const std::string& address, PersonID& id) const
{
    const std::string addr = textfold::Trim(address);
    id = INVALID_PERSON_ID;
    return !addr.empty() &&
           d->FindIf([&](const CPerson& p) { return textfold::EqualNoCase(p.GetAddress(), addr); }, id);
}

// Whole names are compared, with only ASCII letters folded. An empty argument finds the persons
// stored without a name.
std::vector<PersonID> CPersonList::FindPersonsByName(const std::string& displayName) const
{
    const std::string name = textfold::Trim(displayName);
    std::vector<PersonID> out;
    std::shared_lock lk(d->dataMutex);
    for (const auto& [id, person] : d->persons) {
        if (textfold::EqualNoCase(person.GetDisplayName(), name))
            out.push_back(id);
    }
    return out;
}

bool CPersonList::ContainsAddress(const std::string& address) const
{
    PersonID id = INVALID_PERSON_ID;
    return FindPersonByAddress(address, id);
}

bool CPersonList::AddNotificationWnd(CEngineWnd* wnd)
{
    return d->listeners.Add(wnd);
}

bool CPersonList::RemoveNotificationWnd(CEngineWnd* wnd)
{
    return d->listeners.Remove(wnd);
}
