#pragma once
// The component's one list of open message windows (read and write). Every message window is
// opened here, so a message already shown is brought forward instead of being opened twice, and
// the windows can be closed before operations that need their messages free (compaction,
// delete, junk, move). User-interface thread only.

#include "maileng/Types.h"

#include <QList>
#include <QPointer>
#include <QString>

class CMailMessageFrame;
class CMessageInfo;

class CMailMessageFrameMgr
{
public:
    CMailMessageFrameMgr() = default;
    virtual ~CMailMessageFrameMgr();
    CMailMessageFrameMgr(const CMailMessageFrameMgr&) = delete;
    CMailMessageFrameMgr& operator=(const CMailMessageFrameMgr&) = delete;

    // The read window of the message: the open one brought forward, or a new one. False when none
    // could be opened (no template, the user stopped at the low-resources question, the window
    // could not be made).
    bool OpenReadWindow(const CMessageInfo* info);
    // The write window of a draft, with the two flags the write document takes (created: the
    // draft was made for this window; noRecipients: it has no To, Cc or Bcc yet).
    bool OpenWriteWindow(FolderID folder, MessageID message, bool created, bool noRecipients);

    // A new write window for a new message with these texts ("to" and "cc" are lists separated by
    // ";"). False: no write window could be opened (nothing is left behind in the Drafts folder).
    bool NewMessage(const QString& to, const QString& cc, const QString& subject, const QString& body);
    // A new write window filled in from a mailto URL (given unchanged). False for a URL that is no
    // mailto URL, and when NewMessage fails.
    bool NewMessageFromMailto(const QString& url);

    CMailMessageFrame* FindFrame(FolderID folder, MessageID message) const;
    bool IsMessageOpen(FolderID folder, MessageID message) const
    {
        return FindFrame(folder, message) != nullptr;
    }
    // True when no window shows the message, or when its window agreed to close.
    bool CloseMessageFrame(FolderID folder, MessageID message);
    bool HasOpenFrames() const;
    // Closes every message window in the order they were opened; false at the first that refuses
    // (the ones before it are closed, the rest stay open).
    bool CloseAllFrames();
    // Called by a message window as it goes away.
    void RemoveFrame(const CMailMessageFrame* frame);
    // A message window opened without the manager (the write template's own empty window) joins
    // the list, so it too is closed before compaction. A frame already listed is not added again.
    void AddFrame(CMailMessageFrame* frame);
    QList<CMailMessageFrame*> Frames() const;

    // What the last NewMessage / NewMessageFromMailto asked for (the host's diagnostics, tests).
    struct Request
    {
        QString kind, to, cc, subject, body, url;
    };
    const Request& LastRequest() const { return m_last; }
    int RequestCount() const { return m_count; }

private:
    CMailMessageFrame* OpenReadDocument(const CMessageInfo* info);
    CMailMessageFrame* OpenWriteDocument(FolderID folder, MessageID message, bool created, bool noRecipients);
    bool OpenNewMessage(const QString& to, const QString& cc, const QString& subject, const QString& body);

    // Not owned: a frame leaves the list when its window goes; QPointer covers a frame deleted
    // without telling us.
    QList<QPointer<CMailMessageFrame>> m_frames;
    Request m_last;
    int m_count = 0;
};

// The component's one manager.
CMailMessageFrameMgr& GetMessageFrameMgr();
