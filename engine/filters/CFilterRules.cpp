/*
 * Keeps an ordered list of mail filter rules in SQLite and works out which of them apply to a
 * message. Open reads the list, restores the built-in junk rules and publishes it; Evaluate then
 * walks it from the top and returns outcomes without carrying them out. Edits can be made on a
 * copy, which has the rules and wiring but no database, and come back through SaveRules. The
 * database connection and the rules have separate locks, so that messages can be evaluated while a
 * save is writing.
 */
#include "maileng/CFilterRules.h"

#include "engine/filters/JunkTests.h"
#include "engine/people/ListDb.h"
#include "engine/people/TextFold.h"
#include "maileng/CPersonList.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {
constexpr std::int32_t kRulesAppId = 0x4D424652; // marks our rules files
constexpr int kSchemaVersion = 1;

using RuleList = std::vector<std::unique_ptr<CFilterRule>>;

// Deep copy, so the two lists share no rule. Null entries are left out, and the functions below
// dereference entries without testing them.
RuleList CopyRules(const RuleList& from)
{
    RuleList out;
    out.reserve(from.size());
    for (const auto& r : from) {
        if (r)
            out.push_back(std::make_unique<CFilterRule>(*r));
    }
    return out;
}

// The single condition carries the junk type in front, which is where IsJunkRule looks. Its field,
// comparison and text are placeholders, because ConditionHolds decides junk types before reading
// them.
CFilterRule MakeJunkRule(std::uint32_t type, const char* name)
{
    CFilterRule rule;
    rule.SetRuleName(name);
    rule.SetState(FRS_DISABLED);
    rule.SetAllConditionsMustBeTrue(true);
    rule.SetStopIfActionTaken(true);
    rule.AddCondition(CFilterCondition(type, FF_HEADERS, FC_CONTAINS, std::string()));
    // The target is the Junk folder, whatever its id is in this profile (see SetJunkFolderID).
    rule.SetAction(CFilterAction(FA_MOVE, INVALID_FOLDER_ID, std::string()));
    return rule;
}

// FT_USER here means "not built in". Taking front() is fine because IsJunkRule is false for a rule
// without conditions.
std::uint32_t JunkType(const CFilterRule& rule)
{
    return rule.IsJunkRule() ? rule.GetConditions().front().GetType() : FT_USER;
}

// The built-in rules may only change state and place: everything else is put back, duplicates
// go, and missing ones return, disabled, at the top.
void NormaliseBuiltIns(RuleList& rules)
{
    bool haveStandard = false, haveAggressive = false;
    RuleList out;
    for (auto& r : rules) {
        const std::uint32_t type = JunkType(*r);
        if (type == FT_USER) {
            out.push_back(std::move(r));
            continue;
        }
        bool& have = type == FT_STANDARD_JUNK ? haveStandard : haveAggressive;
        // The first rule of each junk type keeps its place; later ones are not carried over and
        // are destroyed when rules is replaced.
        if (have)
            continue;
        have = true;
        // Any state but enabled becomes disabled, so a built-in rule never keeps FRS_NEEDS_FOLDER.
        const std::uint32_t state = r->GetState() == FRS_ENABLED ? FRS_ENABLED : FRS_DISABLED;
        *r = type == FT_STANDARD_JUNK ? CFilterRules::MakeStandardJunkRule()
                                      : CFilterRules::MakeAggressiveJunkRule();
        r->SetState(state);
        out.push_back(std::move(r));
    }
    // Both insertions go to the front, aggressive first, so a list with neither ends up as
    // standard, aggressive, then the user's rules.
    if (!haveAggressive)
        out.insert(out.begin(), std::make_unique<CFilterRule>(CFilterRules::MakeAggressiveJunkRule()));
    if (!haveStandard)
        out.insert(out.begin(), std::make_unique<CFilterRule>(CFilterRules::MakeStandardJunkRule()));
    rules = std::move(out);
}

// True when a state changed.
bool MarkMissingFolders(RuleList& rules, const std::function<bool(FolderID)>& exists)
{
    // Without a callback nothing can be said about folders, so the states stay as they are.
    if (!exists)
        return false;
    bool changed = false;
    for (auto& r : rules) {
        // Junk rules carry INVALID_FOLDER_ID on purpose and must not be marked. Marking goes one
        // way: a rule already in FRS_NEEDS_FOLDER is passed over, even if its folder exists again.
        if (r->IsJunkRule() || !r->GetAction().UsesFolder() || r->GetState() == FRS_NEEDS_FOLDER)
            continue;
        const FolderID f = r->GetAction().GetTargetFolderID();
        if (f == INVALID_FOLDER_ID || !exists(f)) {
            r->SetState(FRS_NEEDS_FOLDER);
            changed = true;
        }
    }
    return changed;
}

// Replaces the whole stored list in one transaction, so the deletion and the new rows take effect
// together at Commit.
bool WriteRules(CSqlDb& db, const RuleList& rules)
{
    return SqlOk([&] {
        CSqlTxn tx(db);
        // Conditions go first because their rule column refers to rules(pos).
        db.Exec("DELETE FROM conditions; DELETE FROM rules;");
        // Positions are numbered afresh on each write: three rules get 0, 1 and 2 in list order.
        // Moving a rule therefore needs no bookkeeping beyond the list itself.
        std::int64_t pos = 0;
        for (const auto& r : rules) {
            const CFilterAction& a = r->GetAction();
            db.Prepare("INSERT INTO rules(pos, name, state, all_true, stop, action, folder, action_text) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
                .Bind(1, pos)
                .Bind(2, r->GetRuleName())
                .Bind(3, std::int64_t(r->GetState()))
                .Bind(4, std::int64_t(r->AllConditionsMustBeTrue()))
                .Bind(5, std::int64_t(r->StopIfActionTaken()))
                .Bind(6, std::int64_t(a.GetAction()))
                .Bind(7, std::int64_t(a.GetTargetFolderID()))
                .Bind(8, a.GetText())
                .Run();
            // Restarts for each rule; with the rule's position it forms the primary key and keeps
            // the conditions in order.
            std::int64_t ord = 0;
            for (const CFilterCondition& c : r->GetConditions())
                db.Prepare("INSERT INTO conditions(rule, ord, type, field, comparison, text) "
                           "VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
                    .Bind(1, pos)
                    .Bind(2, ord++)
                    .Bind(3, std::int64_t(c.GetType()))
                    .Bind(4, std::int64_t(c.GetField()))
                    .Bind(5, std::int64_t(c.GetComparison()))
                    .Bind(6, c.GetText())
                    .Run();
            ++pos;
        }
        tx.Commit();
        return true;
    });
}

// An empty list is a valid result, as with a new database; nullopt means the read failed, and Open
// then gives up.
std::optional<RuleList> ReadRules(CSqlDb& db)
{
    RuleList rules;
    const bool read = SqlOk([&] {
        // positions[i] is the stored key of rules[i], so conditions are looked up by key rather
        // than by list index.
        std::vector<std::int64_t> positions;
        CSqlStmt selRules = db.Prepare("SELECT pos, name, state, all_true, stop, action, folder, action_text "
                                       "FROM rules ORDER BY pos");
        while (selRules.Step()) {
            auto r = std::make_unique<CFilterRule>();
            r->SetRuleName(selRules.Text(1));
            r->SetState(std::uint32_t(selRules.Int(2)));
            r->SetAllConditionsMustBeTrue(selRules.Int(3) != 0);
            r->SetStopIfActionTaken(selRules.Int(4) != 0);
            // Numbers are taken as stored, without a range check. Evaluation copes with unknown
            // ones: an unknown condition type never holds, and an unknown action yields no
            // outcome.
            r->SetAction(
                CFilterAction(std::uint32_t(selRules.Int(5)), FolderID(selRules.Int(6)), selRules.Text(7)));
            positions.push_back(selRules.Int(0));
            rules.push_back(std::move(r));
        }
        for (std::size_t i = 0; i < rules.size(); ++i) {
            CSqlStmt selConds = db.Prepare(
                "SELECT type, field, comparison, text FROM conditions WHERE rule = ?1 ORDER BY ord");
            selConds.Bind(1, positions[i]);
            while (selConds.Step())
                rules[i]->AddCondition(CFilterCondition(std::uint32_t(selConds.Int(0)),
                                                        std::uint32_t(selConds.Int(1)),
                                                        std::uint32_t(selConds.Int(2)), selConds.Text(3)));
        }
        return true;
    });
    if (!read)
        return std::nullopt;
    return rules;
}

// Both parts are included so that a text condition can match the display name or the address.
std::string AddressText(const TAddress& a)
{
    return a.name.empty() ? a.address : a.name + " <" + a.address + ">";
}

// The message's fields, folded once and only when a condition asks for them.
class FoldedMessage
{
public:
    explicit FoldedMessage(const TFilterMessage& m) : m_msg(m) {}

    const std::string& Field(std::uint32_t field)
    {
        // A number past the array uses slot 0 instead of reading out of range. A filled slot is
        // not written again, so the returned reference lasts as long as this object.
        std::optional<std::string>& slot = m_fields[field < m_fields.size() ? field : 0];
        if (!slot) {
            switch (field) {
            case FF_FROM:
                slot = textfold::Lower(AddressText(m_msg.from));
                break;
            // To and Cc become one text, so a "not contains" condition holds only if neither list
            // has the text.
            case FF_TO_OR_CC: {
                std::string all;
                for (const auto* list : {&m_msg.to, &m_msg.cc}) {
                    for (const TAddress& a : *list) {
                        if (!all.empty())
                            all += ", ";
                        all += AddressText(a);
                    }
                }
                slot = textfold::Lower(all);
                break;
            }
            case FF_SUBJECT:
                slot = textfold::Lower(m_msg.subject);
                break;
            case FF_BODY:
                slot = textfold::Lower(m_msg.bodyText);
                break;
            case FF_HEADERS:
                slot = textfold::Lower(m_msg.headers);
                break;
            default:
                slot = std::string();
            }
        }
        return *slot;
    }

    // The pointers lead into the message itself, and the addresses are not folded. Subject, body
    // and headers give an empty list.
    std::vector<const std::string*> Addresses(std::uint32_t field) const
    {
        std::vector<const std::string*> out;
        if (field == FF_FROM) {
            if (!m_msg.from.address.empty())
                out.push_back(&m_msg.from.address);
        } else if (field == FF_TO_OR_CC) {
            for (const auto* list : {&m_msg.to, &m_msg.cc}) {
                for (const TAddress& a : *list) {
                    if (!a.address.empty())
                        out.push_back(&a.address);
                }
            }
        }
        return out;
    }

    bool Junk(bool aggressive, const CPersonList* book)
    {
        std::optional<bool>& slot = aggressive ? m_aggressive : m_standard;
        // The result is cached per level but not per book, so one object must be given the same
        // book throughout, as Evaluate does.
        if (!slot)
            slot = junktests::IsJunk(m_msg, aggressive, book);
        return *slot;
    }

private:
    // Only a reference: the message must outlive this object.
    const TFilterMessage& m_msg;
    std::array<std::optional<std::string>, 6> m_fields;
    std::optional<bool> m_standard, m_aggressive;
};

bool ConditionHolds(const CFilterCondition& c, FoldedMessage& msg, const CPersonList* book)
{
    switch (c.GetType()) {
    case FT_STANDARD_JUNK:
        return msg.Junk(false, book);
    case FT_AGGRESSIVE_JUNK:
        return msg.Junk(true, book);
    case FT_USER:
        break;
    default:
        return false;
    }
    // Must come before the comparison: an unknown field would read as empty text, and "not
    // contains" could then hold for any message.
    if (c.GetField() < FF_FROM || c.GetField() > FF_HEADERS)
        return false;
    switch (c.GetComparison()) {
    case FC_CONTAINS:
        return textfold::ContainsFolded(msg.Field(c.GetField()), textfold::Lower(c.GetText()));
    case FC_NOT_CONTAINS:
        return !textfold::ContainsFolded(msg.Field(c.GetField()), textfold::Lower(c.GetText()));
    case FC_IN_ADDRESS_BOOK:
    case FC_NOT_IN_ADDRESS_BOOK: {
        // Without a book both comparisons fail; otherwise "not in address book" would hold for
        // every message with an address.
        if (!book)
            return false;
        const bool wantIn = c.GetComparison() == FC_IN_ADDRESS_BOOK;
        // One address is enough. With one known and one unknown recipient, "in" and "not in" both
        // hold; with no address neither does.
        for (const std::string* a : msg.Addresses(c.GetField())) {
            if (book->ContainsAddress(*a) == wantIn)
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool RuleHolds(const CFilterRule& rule, FoldedMessage& msg, const CPersonList* book)
{
    const auto& conditions = rule.GetConditions();
    // A rule without conditions applies to every message. The "any" branch below would say false
    // for it, so this test has to come first.
    if (conditions.empty())
        return true;
    if (rule.AllConditionsMustBeTrue()) {
        for (const CFilterCondition& c : conditions) {
            if (!ConditionHolds(c, msg, book))
                return false;
        }
        return true;
    }
    for (const CFilterCondition& c : conditions) {
        if (ConditionHolds(c, msg, book))
            return true;
    }
    return false;
}
} // namespace

// Holds the connection and the wiring; the rules themselves are in m_rules, also guarded by
// rulesMutex. The open flag is written under both locks, so holding either is enough to read it.
struct CFilterRules::Impl
{
    // Serialises the connection (saves, VACUUM). Taken before rulesMutex, never after.
    std::mutex dbMutex;
    CSqlDb db;
    bool open = false;
    // Guards the rules and the wiring against evaluation on other threads.
    mutable std::shared_mutex rulesMutex;
    // Runs while a rulesMutex is held, so it must not call back into the collection:
    // std::shared_mutex is not recursive.
    std::function<bool(FolderID)> folderExists;
    const CPersonList* addressBook = nullptr;
    FolderID junkFolder = INVALID_FOLDER_ID;
};

CFilterRules::CFilterRules() : d(std::make_unique<Impl>()) {}

CFilterRules::~CFilterRules()
{
    Close();
}

// Makes an editing copy that is not open, so Save on it returns false; pass it to SaveRules of the
// open collection. Only the source needs locking, as no other thread knows the new object yet.
CFilterRules::CFilterRules(const CFilterRules& other) : d(std::make_unique<Impl>())
{
    std::shared_lock lk(other.d->rulesMutex);
    m_rules = CopyRules(other.m_rules);
    d->folderExists = other.d->folderExists;
    d->addressBook = other.d->addressBook;
    d->junkFolder = other.d->junkFolder;
    // The editor must show a rule whose folder went away as needing one.
    MarkMissingFolders(m_rules, d->folderExists);
}

CFilterRule CFilterRules::MakeStandardJunkRule()
{
    return MakeJunkRule(FT_STANDARD_JUNK, "Standard junk mail filter");
}

CFilterRule CFilterRules::MakeAggressiveJunkRule()
{
    return MakeJunkRule(FT_AGGRESSIVE_JUNK, "Aggressive junk mail filter");
}

bool CFilterRules::Open(const std::string& sqlitePath)
{
    // Close locks dbMutex itself, so it has to run before the lock below is taken.
    Close();
    std::lock_guard dl(d->dbMutex);
    if (!listdb::Open(
            d->db, sqlitePath, kRulesAppId, kSchemaVersion,
            "CREATE TABLE IF NOT EXISTS rules(pos INTEGER PRIMARY KEY, name TEXT NOT NULL, "
            "state INTEGER NOT NULL, all_true INTEGER NOT NULL, stop INTEGER NOT NULL, "
            "action INTEGER NOT NULL, folder INTEGER NOT NULL, action_text TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS conditions(rule INTEGER NOT NULL REFERENCES rules(pos) "
            "ON DELETE CASCADE, ord INTEGER NOT NULL, type INTEGER NOT NULL, field INTEGER NOT NULL, "
            "comparison INTEGER NOT NULL, text TEXT NOT NULL, PRIMARY KEY(rule, ord));"))
        return false;
    std::optional<RuleList> loaded = ReadRules(d->db);
    if (!loaded) {
        d->db.Close();
        return false;
    }
    RuleList rules = std::move(*loaded);
    const std::size_t before = rules.size();
    // Kept for comparison, since built-in rules are rewritten in place. Size alone is not enough:
    // if a duplicate standard rule goes and the aggressive one is added, two rules are still two.
    RuleList copy = CopyRules(rules);
    NormaliseBuiltIns(rules);
    bool changed = rules.size() != before;
    for (std::size_t i = 0; !changed && i < rules.size(); ++i)
        changed = !(*rules[i] == *copy[i]);
    std::unique_lock lk(d->rulesMutex);
    // The call stands on the left of || on purpose; the other way round it would be skipped
    // whenever changed was already true.
    changed = MarkMissingFolders(rules, d->folderExists) || changed;
    // A first open writes the built-in rules; a failed write still leaves a usable collection.
    if (changed)
        WriteRules(d->db, rules);
    m_rules = std::move(rules);
    d->open = true;
    return true;
}

// Saves nothing: changes not yet written are dropped. On a collection that is not open it returns
// early and leaves the rules alone, which lets an editing copy keep them.
void CFilterRules::Close()
{
    std::lock_guard dl(d->dbMutex);
    std::unique_lock lk(d->rulesMutex);
    if (!d->open)
        return;
    d->db.Close();
    d->open = false;
    m_rules.clear();
}

bool CFilterRules::IsOpen() const
{
    std::shared_lock lk(d->rulesMutex);
    return d->open;
}

// Takes only dbMutex, so messages can be evaluated meanwhile, while saves wait.
bool CFilterRules::Compact()
{
    std::lock_guard dl(d->dbMutex);
    return listdb::Compact(d->db);
}

bool CFilterRules::Save()
{
    std::lock_guard dl(d->dbMutex);
    // Shared is enough because the list is only read; evaluation goes on during the write, and the
    // setters wait.
    std::shared_lock lk(d->rulesMutex);
    return d->open && WriteRules(d->db, m_rules);
}

bool CFilterRules::SaveRules(const CFilterRules& edited)
{
    // Here the list is written as it stands, without restoring built-in rules or checking folders.
    if (&edited == this)
        return Save();
    RuleList rules;
    {
        // Released before this collection's own locks are taken, so the locks of two collections
        // are never held together.
        std::shared_lock lk(edited.d->rulesMutex);
        rules = CopyRules(edited.m_rules);
    }
    NormaliseBuiltIns(rules);
    std::lock_guard dl(d->dbMutex);
    {
        std::shared_lock lk(d->rulesMutex);
        if (!d->open)
            return false;
        MarkMissingFolders(rules, d->folderExists);
    }
    // Written without rulesMutex, so other threads go on evaluating the old list. dbMutex is still
    // held, which keeps Close and other saves out, and a failed write leaves the rules in memory
    // unchanged.
    if (!WriteRules(d->db, rules))
        return false;
    std::unique_lock lk(d->rulesMutex);
    m_rules = std::move(rules);
    return true;
}

// The target is the index in the finished list: moving 0 to 2 in A B C D gives B C A D. No lock is
// taken, so no other thread may be using this list.
bool CFilterRules::MoveRule(std::size_t from, std::size_t to)
{
    if (from >= m_rules.size() || to >= m_rules.size())
        return false;
    auto rule = std::move(m_rules[from]);
    m_rules.erase(m_rules.begin() + std::ptrdiff_t(from));
    m_rules.insert(m_rules.begin() + std::ptrdiff_t(to), std::move(rule));
    return true;
}

// Changes only the list in memory; the database follows with the next save. Like MoveRule it takes
// no lock.
bool CFilterRules::DeleteRule(std::size_t index)
{
    if (index >= m_rules.size() || !m_rules[index]->MayBeDeleted())
        return false;
    m_rules.erase(m_rules.begin() + std::ptrdiff_t(index));
    return true;
}

// Does not recheck the rules; UpdateFolderStates does that with the new callback.
void CFilterRules::SetFolderExists(std::function<bool(FolderID)> exists)
{
    std::unique_lock lk(d->rulesMutex);
    d->folderExists = std::move(exists);
}

// The book is not owned and must stay alive while set. The exclusive lock waits for running
// evaluations, so once this returns none of them still uses the old book.
void CFilterRules::SetAddressBook(const CPersonList* addressBook)
{
    std::unique_lock lk(d->rulesMutex);
    d->addressBook = addressBook;
}

// Evaluate puts this id into junk outcomes directly, so a change needs no save.
void CFilterRules::SetJunkFolderID(FolderID junk)
{
    std::unique_lock lk(d->rulesMutex);
    d->junkFolder = junk;
}

// True also when nothing changed, or when the collection is not open and only memory was updated.
// False means the write failed; the new states stay in memory.
bool CFilterRules::UpdateFolderStates()
{
    std::lock_guard dl(d->dbMutex);
    std::unique_lock lk(d->rulesMutex);
    if (!MarkMissingFolders(m_rules, d->folderExists))
        return true;
    return !d->open || WriteRules(d->db, m_rules);
}

bool CFilterRules::HasEnabledRules() const
{
    std::shared_lock lk(d->rulesMutex);
    return std::any_of(m_rules.begin(), m_rules.end(),
                       [](const auto& r) { return r->GetState() == FRS_ENABLED; });
}

// The shared lock is held to the end, so the rules, the book and the junk folder cannot change
// halfway through a message.
std::vector<TFilterOutcome> CFilterRules::Evaluate(const TFilterMessage& msg) const
{
    std::shared_lock lk(d->rulesMutex);
    std::vector<TFilterOutcome> out;
    // Shared by all rules, so each field is folded and each junk test run at most once per
    // message.
    FoldedMessage folded(msg);
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        const CFilterRule& rule = *m_rules[i];
        if (rule.GetState() != FRS_ENABLED)
            continue;
        const bool junk = rule.IsJunkRule();
        const CFilterAction& action = rule.GetAction();
        // Junk rules are exempt because their own target is always INVALID_FOLDER_ID. A rule
        // skipped here does not stop the ones after it.
        if (!junk && action.UsesFolder() &&
            (action.GetTargetFolderID() == INVALID_FOLDER_ID ||
             (d->folderExists && !d->folderExists(action.GetTargetFolderID()))))
            continue; // its folder went away since the states were last brought up to date
        if (!RuleHolds(rule, folded, d->addressBook))
            continue;

        TFilterOutcome o;
        o.action = junk ? std::uint32_t(FA_MOVE) : action.GetAction();
        o.folderId = junk ? d->junkFolder : action.GetTargetFolderID();
        o.text = action.GetText();
        // Counts skipped rules too, so it indexes the full list and holds only until that list
        // changes.
        o.ruleIndex = i;
        o.ruleName = rule.GetRuleName();
        o.junk = junk;
        // Moving or deleting ends the run whatever the rule's own flag says. If rule 0 matches
        // with another action and no stop flag, and rule 1 moves the message, both are reported
        // and rule 2 is never tested.
        o.stop = junk || rule.StopIfActionTaken() || o.action == FA_MOVE || o.action == FA_DELETE;
        // An action outside this range is not reported, yet the rule's stop flag still ends the
        // run below.
        if (o.action >= FA_MOVE && o.action <= FA_NOTHING)
            out.push_back(o);
        if (o.stop)
            break;
    }
    return out;
}
