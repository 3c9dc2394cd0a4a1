/*
 * Packs the dragged messages into one byte block and unpacks it at the drop. Writer and reader
 * must keep the same order: token, folder, count, then the ids, each number as a quint32.
 */
#include "maildoc/dragdrop/MessageDrag.h"

#include "maildoc/dragdrop/DragToken.h"

#include <QDataStream>
#include <QIODevice>

namespace MessageDrag {

QMimeData* MakeMimeData(const TMessagesRecord& record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    DragToken::Write(out);
    out << quint32(record.folder) << quint32(record.ids.size());
    for (MessageID id : record.ids)
        out << quint32(id);
    auto* data = new QMimeData;
    data->setData(QLatin1String(kFormat), bytes);
    return data;
}

bool ReadMimeData(const QMimeData* data, TMessagesRecord& record)
{
    if (!data || !data->hasFormat(QLatin1String(kFormat)))
        return false;
    const QByteArray bytes = data->data(QLatin1String(kFormat));
    QDataStream in(bytes);
    if (!DragToken::ReadAndCheck(in))
        return false; // another program's data: its ids mean nothing here
    quint32 folder = 0, n = 0;
    in >> folder >> n;
    // Each id takes four bytes, so a 40-byte block can never hold more than 10; a larger count is
    // refused before reserve allocates for it.
    if (in.status() != QDataStream::Ok || n > quint32(bytes.size() / 4))
        return false;
    TMessagesRecord r;
    r.folder = folder;
    r.ids.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        quint32 id = 0;
        in >> id;
        r.ids.push_back(id);
    }
    if (in.status() != QDataStream::Ok)
        return false;
    // Assigned last, so the caller's record stays unchanged on every failure.
    record = std::move(r);
    return true;
}

} // namespace MessageDrag
