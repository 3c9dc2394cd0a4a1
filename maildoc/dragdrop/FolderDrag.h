#pragma once
// The data of a drag of one folder out of the folder tree, inside this process only, offered
// under the format "DRAGFORMAT_MAIL_FOLDER".

#include "maileng/Types.h"

#include <QMimeData>

namespace FolderDrag {

inline constexpr const char* kFormat = "DRAGFORMAT_MAIL_FOLDER";

// A new mime data object (the drag owns it) naming the folder.
QMimeData* MakeMimeData(FolderID folder);
// True (and the folder) when the data offers the format, reads whole and comes from this process.
bool ReadMimeData(const QMimeData* data, FolderID& folder);

} // namespace FolderDrag
