#pragma once
// What the message frame manager needs of the write window's document: taking the draft before
// its frame is made, and the recipients and subject of a new message. The write document
// implements it; the manager reaches it through the template's document.

#include "maileng/Types.h"

#include <QString>

class IWriteDocument
{
public:
    virtual ~IWriteDocument() = default;
    // created: the draft was made for this window (a new message, reply or forward);
    // noRecipients: it has no To, Cc or Bcc. False refuses the window.
    virtual bool LoadDraft(FolderID folder, MessageID message, bool created, bool noRecipients) = 0;
    // Typed text appended to the To or Cc row (resolved when the message is sent).
    virtual void AddToText(const QString& text) = 0;
    virtual void AddCcText(const QString& text) = 0;
    virtual void SetSubject(const QString& subject) = 0;
};
