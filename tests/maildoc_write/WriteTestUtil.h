#pragma once
// What the write window tests share: the started component of the read window tests, and ways to
// reach a write window's parts and the messages the engine stored.

#include "../maildoc_read/ReadTestUtil.h"
#include "maildoc/frames/CMailHeader.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/write/CMailBodyRichEditCtrl.h"
#include "maildoc/write/CMailWriteDoc.h"
#include "maildoc/write/CMailWriteFrame.h"
#include "maildoc/write/CMailWriteView.h"
#include "maileng/CMessageMgr.h"

namespace WriteTest {
using namespace ReadTest;

inline CMailWriteFrame* writeFrame(FolderID folder, MessageID message)
{
    return qobject_cast<CMailWriteFrame*>(GetMessageFrameMgr().FindFrame(folder, message));
}

// The ids of the folder's messages, oldest first.
inline std::vector<MessageID> messagesIn(FolderID folder)
{
    return GetMessageMgr()->GetMessageIDs(folder);
}

inline QString body(FolderID folder, MessageID message)
{
    return QString::fromStdString(GetMessageMgr()->GetMessageBody(folder, message, 2)).trimmed();
}
} // namespace WriteTest
