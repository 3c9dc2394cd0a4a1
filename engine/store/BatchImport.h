#pragma once
// Adding many raw messages to one folder fast: messages are parsed on several threads and
// stored in the order given, many per transaction, on a connection of its own. For bulk imports
// (the maileng tool); the message manager's AddRawMessageToFolder stays the way for single
// messages and for anything that needs notifications.
//
// What it writes is what AddRawMessageToFolder writes (an ordinary message, byte-exact source,
// the fields the MIME side reads from it), but:
// - nothing is notified, and a CMailStore open on the same file in this process does not learn
//   of the new messages (its cached counts go stale): close the profile while importing, or
//   reopen it afterwards;
// - a crash loses at most the messages of the transaction in progress; the store then holds
//   whole messages only, as after any interrupted transaction.
// Open refuses a store whose layout it does not know (another schema version or unknown
// required columns), so the caller can fall back to the message manager.
//
// Threads: Open, Add, Finish on one thread (the caller's); parsing and writing run on threads
// of this object, which Finish (or the destructor) joins.

#include "maileng/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBatchImport
{
public:
    struct TResult
    {
        std::uint64_t imported = 0;
        std::uint64_t failed = 0;
        // The origins given to Add of the first failed messages, with the reason.
        std::vector<std::string> failures;
    };

    CBatchImport();
    ~CBatchImport();
    CBatchImport(const CBatchImport&) = delete;
    CBatchImport& operator=(const CBatchImport&) = delete;

    // dataDir: the profile's data folder (CMailStore's). The folder must exist and be neither the
    // root nor the Outbox. False with a reason when the store cannot be opened or is not known.
    bool Open(const std::string& dataDir, FolderID folder, std::string& error);
    // Queues one message; blocks while too many wait to be stored, so memory stays bounded.
    // received NULL_MAIL_DATE: the time of the call. origin names the message in failures.
    void Add(std::string raw, MailDate received, bool unread, std::string origin);
    // Messages stored so far (committed or not yet); any thread.
    std::uint64_t Stored() const;
    // Messages the writer is done with, stored or failed; any thread (for progress).
    std::uint64_t Handled() const;
    // Stores the rest, commits and checkpoints. Add must not be called after it.
    TResult Finish();

    // How many messages one transaction holds at most.
    static constexpr std::size_t kBatchSize = 1000;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
