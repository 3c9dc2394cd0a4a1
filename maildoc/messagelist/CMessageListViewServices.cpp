#include "CMessageListViewServices.h"

#include "CMailMessageFrameMgr.h"
#include "MailDocGlobals.h"

#if __has_include("folders/CSelectFolderDlg.h")
#include "folders/CSelectFolderDlg.h"
#define MB_HAVE_SELECT_FOLDER_DLG 1
#endif
#if __has_include("display/CViewMessageSourceDlg.h")
#include "display/CViewMessageSourceDlg.h"
#define MB_HAVE_SOURCE_DLG 1
#endif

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

FolderID CMessageListViewServices::PickFolder(const QString& caption, const QString& prompt, FolderID initialFolder,
                                              CSelectFolderClient* client, QWidget* parent)
{
#ifdef MB_HAVE_SELECT_FOLDER_DLG
    CSelectFolderDlg dlg(caption, prompt, initialFolder, client, parent);
    if (dlg.DoModal() != IDOK)
        return INVALID_FOLDER_ID;
    return dlg.GetSelectedFolderID();
#else
    (void)caption, (void)prompt, (void)initialFolder, (void)client, (void)parent;
    return INVALID_FOLDER_ID;
#endif
}

void CMessageListViewServices::ShowMessageSource(const QString& sourceFile, QWidget* parent)
{
#ifdef MB_HAVE_SOURCE_DLG
    CViewMessageSourceDlg dlg(sourceFile, parent);
    dlg.Run();
#else
    (void)sourceFile, (void)parent;
#endif
}

CMessageListViewServices& CMessageListViewServices::Default()
{
    static CMessageListViewServices services;
    return services;
}
