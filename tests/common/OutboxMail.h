#pragma once
// A message waiting in the open profile's Outbox, as a sent message leaves it: what makes the exit
// and profile-change roads ask the Outbox question.

#include "maildoc/base/MailDocGlobals.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"

inline bool QueueOutboxMessage()
{
    CMessageInfo record;
    record.SetSender({"Me", "me@example.org"});
    record.SetTo({{"You", "you@example.org"}});
    record.SetSubject("Waiting");
    MessageID id = INVALID_MESSAGE_ID;
    const FolderID outbox = GetMailFolderTree()->GetOutboxFolderID();
    return GetMessageMgr()->CreateDraftInFolder(record, "Hello", {}, outbox, id) &&
           !GetMessageMgr()->FolderIsEmpty(outbox);
}
