#pragma once
// A person list: the address book or the blocked-senders list, each in its own SQLite database.
// Ids start at 0 and are never reused after a delete, so a list has gaps.
//
// Threads: every method may be called from any thread. Reads are served from memory and never
// wait for Compact; changes are written through to the database first and only then notified
// (WM_ME_PERSON_ADDED / _CHANGED / _DELETED, lParam = person id) to the subscribed windows.

#include "maileng/CEngineWnd.h"
#include "maileng/CPerson.h"
#include "maileng/Types.h"

#include <memory>
#include <string>
#include <vector>

enum EPersonListKind : int
{
    PLK_ADDRESS_BOOK = 0,
    PLK_BLOCKED_SENDERS = 1,
};

class CPersonList
{
public:
    explicit CPersonList(EPersonListKind kind);
    ~CPersonList();
    CPersonList(const CPersonList&) = delete;
    CPersonList& operator=(const CPersonList&) = delete;

    EPersonListKind GetKind() const;

    // Opens (creating when missing) the database and loads the list. False when SQLite cannot
    // open or read it, or it is not a person-list database; the list is then empty and closed,
    // and the file is left as it was.
    [[nodiscard]] bool Open(const std::string& sqlitePath);
    void Close();
    [[nodiscard]] bool IsOpen() const;
    // VACUUM; meant for a worker thread while the UI keeps reading. False when not open or SQLite
    // fails (the database is unchanged then).
    [[nodiscard]] bool Compact();

    // The checks behind the person dialog. IsValidName: none of ; , < > @ and no control
    // characters, valid UTF-8, at most GetMaxDisplayNameLength characters (an empty name passes:
    // emptiness is the caller's question). AddressContainsNoDisallowedCharacters: none of
    // ; , < > and no control characters. AddressIsValidInternetAddress: a bare address
    // local@domain: the local part a dot-atom or a quoted string (at most 64 bytes), the domain
    // two or more labels of letters, digits and inner hyphens (at most 63 bytes each; UTF-8 letters
    // allowed) or an IPv4 literal in brackets; at most GetMaxAddressLength bytes in all.
    [[nodiscard]] static bool IsValidName(const std::string& name);
    [[nodiscard]] static bool AddressContainsNoDisallowedCharacters(const std::string& address);
    [[nodiscard]] static bool AddressIsValidInternetAddress(const std::string& address);

    // The highest id in use, 0 when the list is empty (so a 0..max walk is always short).
    PersonID GetMaxPersonID() const;
    // False for an id not in use.
    [[nodiscard]] bool GetPerson(PersonID id, CPerson& person) const;
    // Every person, ascending by id.
    std::vector<CPerson> GetPersons() const;
    std::size_t GetPersonCount() const;

    // Name and address are trimmed of blanks first. Fails (false, newId INVALID_PERSON_ID, list
    // unchanged) when the list is not open, the name fails IsValidName, the address fails either
    // address check, or SQLite fails. Duplicates are allowed here.
    [[nodiscard]] bool AddPerson(const std::string& displayName, const std::string& address, PersonID& newId);
    // Adds unless a person with the same address (without regard to case) exists; then true
    // with that person's id. For names taken from received mail: characters IsValidName refuses
    // become blanks, an over-long name is cut, and an empty name becomes the address's part
    // before its "@".
    [[nodiscard]] bool AddPersonIfNew(const std::string& displayName, const std::string& address,
                                      PersonID& id);
    // Adds unless a person with the same display name and the same address (both without regard
    // to case) exists; then true with that person's id. Names are cleaned as for AddPersonIfNew.
    [[nodiscard]] bool AddPersonIfUnique(const std::string& displayName, const std::string& address,
                                         PersonID& id);
    // The same checks as AddPerson; false for an unknown id (nothing changes).
    [[nodiscard]] bool EditPerson(PersonID id, const std::string& displayName, const std::string& address);
    // False for an unknown id.
    [[nodiscard]] bool DeletePerson(PersonID id);

    // Look-ups without regard to case (ASCII letters); the lowest id wins.
    [[nodiscard]] bool FindPersonByAddress(const std::string& address, PersonID& id) const;
    std::vector<PersonID> FindPersonsByName(const std::string& displayName) const;
    [[nodiscard]] bool ContainsAddress(const std::string& address) const;
    // For the blocked-senders list: is mail from this address to be filed as junk?
    [[nodiscard]] bool IsBlocked(const std::string& address) const { return ContainsAddress(address); }

    // Subscriptions to the person notifications. False for null or already subscribed / not subscribed.
    bool AddNotificationWnd(CEngineWnd* wnd);
    bool RemoveNotificationWnd(CEngineWnd* wnd);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
