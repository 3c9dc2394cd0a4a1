#pragma once
// The one mail engine object: opens a profile's store and starts the engine's components.
// Thread: every method here is for the UI thread unless it says otherwise.

#include "maileng/CEngineWnd.h"
#include "maileng/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMail;
class CMailFolderTree;
class CMessageMgr;
class CMailCommunicator;
class CPersonList;
class CFilterRules;
class CMailStore;

// What VerifyMailStore found: everything empty and integrity "ok" for a sound store.
struct TStoreVerification
{
    std::vector<std::string> integrity; // SQLite's integrity_check lines ("ok" alone when sound)
    std::uint64_t messages = 0;         // messages whose source was read
    struct TDamaged
    {
        FolderID folder;
        MessageID message;
    };
    std::vector<TDamaged> damaged;          // source missing, unreadable or not its checksum
    std::vector<std::int64_t> damagedPacks; // a pack file missing or not its checksum
    std::vector<std::int64_t> unknownPacks; // pack files the store neither made nor names (kept)
    bool Sound() const
    {
        return integrity.size() == 1 && integrity[0] == "ok" && damaged.empty() && damagedPacks.empty() &&
               unknownPacks.empty();
    }
};

// What the engine's components are given when a profile opens.
struct CEngineContext
{
    std::string profileName;
    std::string dataDir; // the profile's data folder (databases, user dictionary, pending deletions)
    CMail* mail = nullptr;
    CMailStore* store = nullptr;
    CMailFolderTree* folders = nullptr;
    CMessageMgr* messages = nullptr;
    CPersonList* addressBook = nullptr;
    CPersonList* blockedSenders = nullptr;
    CFilterRules* filters = nullptr;
    CMailCommunicator* communicator = nullptr;
};

class CMailEngine
{
public:
    CMailEngine();
    ~CMailEngine();
    CMailEngine(const CMailEngine&) = delete;
    CMailEngine& operator=(const CMailEngine&) = delete;

    // Opens the named profile (closing any open one first). Results, each from a real cause:
    //   OPR_NO_USER               the name is empty (nobody signed on) or not a valid profile name;
    //   OPR_CREATE_FOLDERS_FAILED the store does not exist and cannot be created (folder unwritable);
    //   OPR_OPEN_FOLDERS_FAILED   the store exists but cannot be opened or fails SQLite's integrity
    //                             check; the file is left untouched;
    //   OPR_COMPONENT_FAILED      another component (address book, blocked senders, filter rules,
    //                             communicator, configuration) fails to start;
    //   OPR_OPEN                  opened.
    // A first open creates the store with the root and the six special folders.
    EOpenProfileResult OpenProfile(const std::string& profileName);
    // On a disk with no space left a profile still opens, for reading only (every change then
    // fails; nothing is written beside its databases); this tells the caller why, after an open
    // that succeeded or failed.
    bool ProfileDiskIsFull() const;
    // The result of the last OpenProfile, or OPR_FAILED after CloseProfile / before any open.
    EOpenProfileResult ProfileIsOpen() const;
    // Stops communication, closes every component and the store. Safe to call when nothing is open.
    void CloseProfile();
    // Re-reads the profile's configuration (CMail) after the user changed it. False when not open
    // or the configuration cannot be read (the old values stay).
    [[nodiscard]] bool ReloadProfile();
    const std::string& GetProfileName() const;

    // The open profile's objects. Valid only while ProfileIsOpen() == OPR_OPEN; callers check.
    CMail* GetProfile();
    CMailFolderTree* GetMailFolderTree();
    CMessageMgr* GetMessageMgr();
    CMailCommunicator* GetMailCommunicator();
    CPersonList* GetAddressBook();
    CPersonList* GetBlockedSenderList();
    CFilterRules* GetFilterRules();

    // The notification delivery of the component (Part of the consumer window's contract).
    void SetWmConsumer(CEngineWnd* consumer, std::uint32_t msg);
    void SetProducerBurstRate(int rate);
    void ConsumeMessages();

    // Compaction (SQLite VACUUM) of the three databases; each may run on a worker thread while the
    // UI runs. False when not open or SQLite fails (the database is unchanged then).
    [[nodiscard]] bool CompactMailFolders();
    [[nodiscard]] bool CompactAddressBook();
    [[nodiscard]] bool CompactBlockedSenders();

    // The names the component uses for the same operations (any thread).
    [[nodiscard]] bool CompactFolders() { return CompactMailFolders(); }
    [[nodiscard]] bool CompactBlockedSenderList() { return CompactBlockedSenders(); }
    // Open and not sending or receiving (compaction must not race a download).
    [[nodiscard]] bool CanCompactFolders() const;
    // Reads every message source and pack of the store and holds each to its checksum; any
    // thread, slow (it reads the whole store). False only when no profile is open.
    [[nodiscard]] bool VerifyMailStore(TStoreVerification& out);

    // A working copy of the filter rules for the editor; the caller owns it (deletes it after
    // SaveFilterRules). False (rules null) when no profile is open.
    [[nodiscard]] bool OpenFilterRules(CFilterRules*& rules);
    // Stores the edited copy as the profile's rules. False when not open or it cannot be saved
    // (the rules in effect stay as they were).
    [[nodiscard]] bool SaveFilterRules(const CFilterRules* rules);

    // A file in the profile's data folder for words the user added to the spelling dictionary.
    std::string GetUserDictionaryPath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
