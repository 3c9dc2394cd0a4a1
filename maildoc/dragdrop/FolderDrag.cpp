/*
 * Packs a folder id behind the process token and unpacks it in the same order, which both
 * functions must keep.
 */
#include "maildoc/dragdrop/FolderDrag.h"

#include "maildoc/dragdrop/DragToken.h"

#include <QDataStream>
#include <QIODevice>

namespace FolderDrag {

QMimeData* MakeMimeData(FolderID folder)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    DragToken::Write(out);
    out << quint32(folder);
    auto* data = new QMimeData;
    data->setData(QLatin1String(kFormat), bytes);
    return data;
}

bool ReadMimeData(const QMimeData* data, FolderID& folder)
{
    if (!data || !data->hasFormat(QLatin1String(kFormat)))
        return false;
    const QByteArray bytes = data->data(QLatin1String(kFormat));
    QDataStream in(bytes);
    if (!DragToken::ReadAndCheck(in))
        return false;
    quint32 id = 0;
    in >> id;
    // A valid payload is exactly 20 bytes, 16 of token and 4 of id: a shorter one sets an error
    // status, a longer one is not at its end.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    folder = id;
    return true;
}

} // namespace FolderDrag
