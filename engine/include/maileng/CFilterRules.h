#pragma once
// The filter rules applied to incoming mail, in processing order, stored in their own SQLite
// database; and their evaluation against one received message.
//
// Two instances exist in practice: the engine's own, opened on the profile's database and used
// for evaluation (any thread), and working copies handed to the filter editor (UI thread only),
// which are saved back into the engine's instance with SaveRules.

#include "maileng/CFilterRule.h"
#include "maileng/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPersonList;

// What evaluation needs of one received message. The store fills it from the parsed headers.
struct TFilterMessage
{
    TAddress from;
    std::vector<TAddress> to;
    std::vector<TAddress> cc;
    std::string subject;    // decoded, UTF-8
    std::string bodyText;   // the text of the body (TextForSearch without the subject is fine)
    std::string headers;    // the header block as received (UTF-8 where decodable), "Name: value" lines
    std::uint64_t size = 0; // bytes of the raw message
    bool hasAttachments = false;
    bool htmlBody = false;
    // The profile's own addresses (for the junk tests' "not addressed to me"); may be empty.
    std::vector<std::string> ownAddresses;
};

// One action to carry out, in rule order. Evaluation stops after a rule whose stop flag is set,
// and always after a move, a delete or a junk hit (the message is no longer where later rules
// would act). The store carries them out: copies first or in order, forward and reply as new
// messages queued in the Outbox, and at most one move or delete, which comes last.
struct TFilterOutcome
{
    std::uint32_t action = FA_NOTHING;     // EFilterAction
    FolderID folderId = INVALID_FOLDER_ID; // FA_MOVE / FA_COPY target
    std::string text;                      // FA_FORWARD: addresses ("a@x; b@y"); FA_REPLY: file path
    std::size_t ruleIndex = 0;             // position of the rule in GetRules()
    std::string ruleName;
    // A built-in junk rule matched: the store moves the message to its Junk folder (folderId is
    // the folder given by SetJunkFolderID, INVALID_FOLDER_ID when none was given).
    bool junk = false;
    bool stop = false; // no later rule was looked at
};

class CFilterRules
{
public:
    CFilterRules();
    ~CFilterRules();
    // A detached working copy: the rules and the wiring (folder test, address book, Junk folder),
    // no database. Save on it fails; SaveRules on the engine's instance takes it.
    CFilterRules(const CFilterRules& other);
    CFilterRules& operator=(const CFilterRules&) = delete;

    // Opens (creating when missing) the database, loads the rules, and adds the two built-in junk
    // rules (disabled) when they are missing. False when SQLite cannot open or read the file, or
    // it is not a rules database; the collection is then empty and closed, the file untouched.
    [[nodiscard]] bool Open(const std::string& sqlitePath);
    void Close();
    [[nodiscard]] bool IsOpen() const;
    // VACUUM; callable from a worker thread while others evaluate. False when not open or SQLite fails.
    [[nodiscard]] bool Compact();

    // The ordered rules; the collection owns them. For working copies (one thread); the engine's
    // instance is changed only through SaveRules.
    std::vector<std::unique_ptr<CFilterRule>>& GetRules() { return m_rules; }
    const std::vector<std::unique_ptr<CFilterRule>>& GetRules() const { return m_rules; }
    void ClearRules() { m_rules.clear(); }
    void AddRule(const CFilterRule& rule) { m_rules.push_back(std::make_unique<CFilterRule>(rule)); }
    // Editing helpers for working copies. False for an index out of range (nothing changes);
    // DeleteRule also refuses a rule whose MayBeDeleted says no.
    [[nodiscard]] bool MoveRule(std::size_t from, std::size_t to);
    [[nodiscard]] bool DeleteRule(std::size_t index);

    // Writes this collection's rules to its database in one transaction. False when detached or
    // SQLite fails; the database then keeps its previous rules.
    [[nodiscard]] bool Save();
    // The engine's instance takes the edited rules (copies, in order) and saves them. Built-in junk
    // rules the copy lacks are put back (disabled); a built-in rule keeps its conditions and action
    // whatever the copy says (only its state and place change). False when not open or SQLite
    // fails: the rules in memory and on disk stay as they were.
    [[nodiscard]] bool SaveRules(const CFilterRules& edited);

    // Wiring, set before use (any thread, not during evaluation).
    // The folder test (the store's "folder exists"); without one every folder is taken to exist.
    // It is called from Evaluate, UpdateFolderStates and the copy constructor, on their threads:
    // it must not need a lock that the caller of those already holds. Set it before Open, or
    // call UpdateFolderStates once it is set.
    void SetFolderExists(std::function<bool(FolderID)> exists);
    void SetAddressBook(const CPersonList* addressBook);
    void SetJunkFolderID(FolderID junk);

    // Gives state 2 to every rule whose move or copy folder no longer exists, and saves when it
    // changed anything (call it after a folder was deleted; Open and working copies do it too).
    // True when nothing needed saving or the save succeeded.
    [[nodiscard]] bool UpdateFolderStates();

    // Any thread. The actions the enabled rules take on msg, in rule order (see TFilterOutcome).
    // Rules with state 0 or 2, and move/copy rules whose folder is gone, are skipped.
    // A rule without conditions holds for every message.
    //
    // Conditions (type 0): text comparisons are case-insensitive for ASCII letters. From is
    // searched as "name <address>" (the address alone without a name); To or Cc as every
    // recipient in that form, joined by ", ";
    // the body as bodyText; headers as the header block. Address-book comparisons hold when the
    // field has at least one address in (3) or not in (4) the address book (compared without
    // regard to case); with no address book or no addresses they do not hold.
    //
    // Built-in junk tests (type 1 standard, 2 aggressive). Neither holds for a sender in the
    // address book. Both hold for a message marked as spam by a server filter (an "X-Spam-Flag:
    // YES" header or an "X-Spam-Status" starting with "Yes"). Otherwise points are added:
    //   3  the sender address is missing or not a plausible address;
    //   2  the subject is shouting (at least 8 letters, 70% or more of them capitals);
    //   1  the subject has "!!!" or "$$$";
    //   1  each typical junk phrase in subject or body ("click here", "act now", "100% free",
    //      "winner", "you have won", "lottery", "risk free", "no obligation", "limited time
    //      offer", "earn money", "work from home", "make money fast", "dear friend", "casino",
    //      "viagra", "cheap meds", "weight loss"), at most 4;
    //   1  no To and no Cc recipient;
    //   1  own addresses are known and none is among To and Cc;
    //   aggressive only: 1 for "Precedence: bulk" or "Precedence: junk", 1 for a List-Unsubscribe
    //   header, 1 for an HTML body.
    // The standard test holds at 4 points or more, the aggressive one at 2 or more.
    std::vector<TFilterOutcome> Evaluate(const TFilterMessage& msg) const;
    // Some rule is enabled, so Evaluate could give an outcome (callers skip reading a message
    // for nothing). Any thread.
    [[nodiscard]] bool HasEnabledRules() const;

    // The two built-in rules as first created (used by Open and by tests).
    static CFilterRule MakeStandardJunkRule();
    static CFilterRule MakeAggressiveJunkRule();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::vector<std::unique_ptr<CFilterRule>> m_rules;
};
