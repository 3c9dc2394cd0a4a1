#pragma once
// What the communicator needs of the store. The store implements it; the communicator's threads
// call it. Every method is safe to call from any thread.

#include "maileng/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ICommStore
{
public:
    virtual ~ICommStore() = default;

    // UIDLs already downloaded from this account (state kept in the store, not in a side file),
    // each with the size the server announced for the message stored under it: a server that
    // gives one UIDL to two messages is told apart by that at least. kUnknownSize: recorded before
    // sizes were kept.
    static constexpr std::uint64_t kUnknownSize = UINT64_MAX;
    virtual std::unordered_map<std::string, std::uint64_t> KnownUidls(const std::string& account) = 0;

    // A file a receive run streams message sources into as they arrive, so no message is ever
    // held whole in memory. Written on the communication thread, then handed whole to
    // AddReceivedBatch; the store removes it when nothing in it is kept.
    class IReceivePack
    {
    public:
        virtual ~IReceivePack() = default;
        // A new message's source starts here.
        virtual void Begin() = 0;
        // More of it. False: the write failed (Error says why, e.g. a full disk); the pack can
        // then take nothing more.
        virtual bool Append(std::string_view bytes) = 0;
        // The message is whole: it becomes the next of Count().
        virtual bool End() = 0;
        // The message begun is not kept: the pack is cut back to where it started.
        virtual bool Drop() = 0;
        virtual std::size_t Count() const = 0;   // messages ended
        virtual std::uint64_t Bytes() const = 0; // their sources' bytes
        virtual const std::string& Error() const = 0;
    };
    // Null: error says why (no data folder, a full disk).
    virtual std::unique_ptr<IReceivePack> NewReceivePack(std::string& error) = 0;

    // Adds one received message to the Inbox and records its UIDL, in ONE transaction that is
    // durable when this returns true (so a message may be deleted on the server only afterwards).
    // Does not run filters; the caller calls CMessageMgr::MessageReceived-style filing through
    // FileReceived afterwards. False: nothing was stored (the raw bytes are not lost by the caller).
    virtual bool AddReceived(const std::string& account, const std::string& uidl, const std::string& raw,
                             FolderID& folder, MessageID& message) = 0;

    // The messages of a receive pack to the Inbox with their UIDLs, all in ONE transaction that is
    // durable when this returns true; a receive run commits this way so that the disk's flush is
    // paid once per batch, not once per message. items[i] describes the pack's i-th message. ids
    // gets one entry per item: the new message, or INVALID_MESSAGE_ID when its UIDL was stored
    // before with the same announced size and the UIDL is not repeated on the server (it is
    // durable all the same, and may be deleted there). False: nothing of the batch was stored,
    // ids are all INVALID_MESSAGE_ID, and none of these messages may be deleted on the server.
    struct ReceivedItem
    {
        std::string uidl;
        std::uint64_t listedSize = 0; // as the server announced it
        bool uidlRepeated = false;    // the server gave this UIDL to other messages too
    };
    virtual bool AddReceivedBatch(const std::string& account, std::unique_ptr<IReceivePack> pack,
                                  const std::vector<ReceivedItem>& items, FolderID& folder,
                                  std::vector<MessageID>& ids) = 0;

    // Runs the blocked-senders list and the filter rules on a message just received, and queues the
    // usual notifications. Called on a thread of the communicator after its message was committed.
    virtual void FileReceived(FolderID folder, MessageID message) = 0;

    // Drops UIDL records of messages that are no longer on the server (keeps the table small).
    virtual void ForgetUidlsNotIn(const std::string& account,
                                  const std::unordered_set<std::string>& onServer) = 0;

    // Messages of the Outbox waiting to be sent (state MS_WAITING), oldest first.
    virtual std::vector<MessageID> OutboxWaiting() = 0;
    struct Outgoing
    {
        std::string raw;                     // the stored message, byte-exact
        std::vector<std::string> recipients; // bare addresses of To + Cc + Bcc
    };
    virtual bool LoadOutgoing(MessageID outboxMessage, Outgoing& out) = 0;
    // State changes of an Outbox message (MS_WAITING <-> MS_LOCKED), with notifications.
    virtual bool SetOutboxState(MessageID outboxMessage, EMessageState state) = 0;
    // Moves a sent message to Sent (state ordinary, sent date now), with notifications.
    virtual bool MoveToSent(MessageID outboxMessage) = 0;
    // Keeps the last send error of an Outbox message (shown to the user; empty clears it).
    virtual bool RecordSendError(MessageID outboxMessage, const std::string& error) = 0;
};
