#pragma once
// What the communicator needs of the store. The store implements it; the communicator's threads
// call it. Every method is safe to call from any thread.

#include "maileng/Types.h"

#include <string>
#include <unordered_set>
#include <vector>

class ICommStore
{
public:
    virtual ~ICommStore() = default;

    // UIDLs already downloaded from this account (state kept in the store, not in a side file).
    virtual std::unordered_set<std::string> KnownUidls(const std::string& account) = 0;

    // Adds one received message to the Inbox and records its UIDL, in ONE transaction that is
    // durable when this returns true (so a message may be deleted on the server only afterwards).
    // Does not run filters; the caller calls CMessageMgr::MessageReceived-style filing through
    // FileReceived afterwards. False: nothing was stored (the raw bytes are not lost by the caller).
    virtual bool AddReceived(const std::string& account, const std::string& uidl, const std::string& raw,
                             FolderID& folder, MessageID& message) = 0;

    // Several received messages to the Inbox with their UIDLs, all in ONE transaction that is
    // durable when this returns true; a receive run commits this way so that the disk's flush is
    // paid once per batch, not once per message. ids gets one entry per item: the new message,
    // or INVALID_MESSAGE_ID when its UIDL was already stored (by an earlier run, or twice in this
    // batch: it is durable all the same). False: nothing of the batch was stored, ids are all
    // INVALID_MESSAGE_ID, and none of these messages may be deleted on the server.
    struct ReceivedItem
    {
        std::string uidl;
        std::string raw;
    };
    virtual bool AddReceivedBatch(const std::string& account, const std::vector<ReceivedItem>& items, FolderID& folder,
                                  std::vector<MessageID>& ids) = 0;

    // Runs the blocked-senders list and the filter rules on a message just received, and queues the
    // usual notifications. Called on a thread of the communicator after its message was committed.
    virtual void FileReceived(FolderID folder, MessageID message) = 0;

    // Drops UIDL records of messages that are no longer on the server (keeps the table small).
    virtual void ForgetUidlsNotIn(const std::string& account, const std::unordered_set<std::string>& onServer) = 0;

    // Messages of the Outbox waiting to be sent (state MS_WAITING), oldest first.
    virtual std::vector<MessageID> OutboxWaiting() = 0;
    struct Outgoing
    {
        std::string raw;                      // the stored message, byte-exact
        std::vector<std::string> recipients;  // bare addresses of To + Cc + Bcc
    };
    virtual bool LoadOutgoing(MessageID outboxMessage, Outgoing& out) = 0;
    // State changes of an Outbox message (MS_WAITING <-> MS_LOCKED), with notifications.
    virtual bool SetOutboxState(MessageID outboxMessage, EMessageState state) = 0;
    // Moves a sent message to Sent (state ordinary, sent date now), with notifications.
    virtual bool MoveToSent(MessageID outboxMessage) = 0;
    // Keeps the last send error of an Outbox message (shown to the user; empty clears it).
    virtual bool RecordSendError(MessageID outboxMessage, const std::string& error) = 0;
};
