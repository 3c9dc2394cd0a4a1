#pragma once
// The document of a read window: which message it shows and that message's record. It closes its
// window when the user's profile changes, and answers Save As for whichever part of the window
// has the focus by handing it to its frame. User-interface thread.

#include "maildoc/base/CMailDocTemplate.h"
#include "maildoc/frames/IReadDocument.h"
#include "maileng/Types.h"

#include <memory>

class CCmdUI;
class CMessageInfo;

class CMailReadDoc : public CMailBaseDocument, public IReadDocument
{
    Q_OBJECT
public:
    CMailReadDoc();
    ~CMailReadDoc() override;

    // Takes the message: ids, a fresh record from the engine, the title "<subject> - Mail Message".
    // False when the engine no longer knows the message (the window is not opened then).
    bool LoadMessage(const CMessageInfo* info) override;
    void DeleteContents();

    FolderID GetFolderID() const { return m_folder; }
    MessageID GetMessageID() const { return m_message; }
    // The record; null only before LoadMessage succeeded.
    const CMessageInfo* GetRecord() const { return m_record.get(); }

    void LoadNewProfile(const char* profile) override;

    // Save As (57604), wherever the focus is: the frame of the first view carries it out.
    bool OnSaveAs();
    void OnUpdateSaveAs(CCmdUI& ui) const;

private:
    FolderID m_folder = INVALID_FOLDER_ID;
    MessageID m_message = INVALID_MESSAGE_ID;
    std::unique_ptr<CMessageInfo> m_record;
};
