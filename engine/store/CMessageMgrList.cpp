// The message list's read of a whole folder (see CMessageMgr.h).

#include "maileng/CMessageMgr.h"

#include "store/CMailStore.h"

bool CMessageMgr::ReadListRows(FolderID folder, bool withTo, const TListRowReader& reader) const
{
    if (!reader.start || !reader.row)
        return false;
    return m_store.ReadListRows(folder, withTo, reader);
}
