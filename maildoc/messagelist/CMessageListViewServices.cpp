/*
 * Forwards each request to the component's window manager or to a modal dialog, so a view can open
 * windows without knowing either. The message window calls go straight to the frame manager and
 * hand back its result; the dialog calls build the dialog on the stack and return after it has
 * closed. The class holds no data of its own.
 */
#include "maildoc/messagelist/CMessageListViewServices.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/CViewMessageSourceDlg.h"
#include "maildoc/folders/CSelectFolderDlg.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "suite/VMessageBox.h"

bool CMessageListViewServices::IsMessageOpen(FolderID folder, MessageID message)
{
    return GetMessageFrameMgr().IsMessageOpen(folder, message);
}

bool CMessageListViewServices::CloseMessageWindow(FolderID folder, MessageID message)
{
    return GetMessageFrameMgr().CloseMessageFrame(folder, message);
}

bool CMessageListViewServices::OpenReadWindow(const CMessageInfo& info)
{
    return GetMessageFrameMgr().OpenReadWindow(&info);
}

bool CMessageListViewServices::OpenDraftWindow(FolderID folder, MessageID message, bool replyOrForward,
                                               bool noRecipients)
{
    return GetMessageFrameMgr().OpenWriteWindow(folder, message, replyOrForward, noRecipients);
}

FolderID CMessageListViewServices::PickFolder(const QString& caption, const QString& prompt,
                                              FolderID initialFolder, CSelectFolderClient* client,
                                              QWidget* parent)
{
    CSelectFolderDlg dlg(caption, prompt, initialFolder, client, parent);
    // Any way of leaving the dialog other than OK counts as no choice, and the selection is read
    // while the dialog still exists.
    if (dlg.DoModal() != IDOK)
        return INVALID_FOLDER_ID;
    return dlg.GetSelectedFolderID();
}

void CMessageListViewServices::ShowMessageSource(const QString& sourceFile, QWidget* parent)
{
    CViewMessageSourceDlg dlg(sourceFile, parent);
    dlg.Run();
}

CMessageListViewServices& CMessageListViewServices::Default()
{
    // Created on the first call and shared until the program ends, so callers must not delete it.
    static CMessageListViewServices services;
    return services;
}
