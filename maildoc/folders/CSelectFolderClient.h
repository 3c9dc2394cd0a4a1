#pragma once
// The caller's rule for which folders the select-folder dialog may return.

#include "maileng/Types.h"

class CSelectFolderClient
{
public:
    virtual ~CSelectFolderClient() = default;
    // UI thread; asked whenever the dialog is idle, so it must be cheap.
    virtual bool CanSelectFolder(FolderID folderId) = 0;
};
