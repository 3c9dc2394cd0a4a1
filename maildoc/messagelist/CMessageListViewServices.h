#pragma once
// The windows and dialogs the message list view opens for its operations, behind one interface
// so tests (and the windows still to come) can stand in for them: the message frame manager's
// read and write windows, the select-folder dialog and the message source dialog.
// UI thread.

#include "maileng/Types.h"

#include <QString>

class CMessageInfo;
class CSelectFolderClient;
class QWidget;

class CMessageListViewServices
{
public:
    virtual ~CMessageListViewServices() = default;

    // Is a message window showing the message? Close it (true when it closed or none was open).
    virtual bool IsMessageOpen(FolderID folder, MessageID message);
    virtual bool CloseMessageWindow(FolderID folder, MessageID message);
    // A read window for the message (an open one brought forward). False: none could be opened.
    virtual bool OpenReadWindow(const CMessageInfo& info);
    // A write window for a draft, with the two flags the write document takes.
    virtual bool OpenDraftWindow(FolderID folder, MessageID message, bool replyOrForward, bool noRecipients);
    // The select-folder dialog; INVALID_FOLDER_ID after Cancel.
    virtual FolderID PickFolder(const QString& caption, const QString& prompt, FolderID initialFolder,
                                CSelectFolderClient* client, QWidget* parent);
    // The message source dialog on the engine's source file; returns when it closed.
    virtual void ShowMessageSource(const QString& sourceFile, QWidget* parent);

    // The one the views use unless they are given another.
    static CMessageListViewServices& Default();
};
