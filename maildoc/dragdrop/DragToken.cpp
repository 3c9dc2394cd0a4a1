/*
 * Draws the random token on first use, writes it raw without a length, and checks it by reading
 * back exactly that many bytes.
 */
#include "maildoc/dragdrop/DragToken.h"

#include <QRandomGenerator>
#include <array>

namespace DragToken {

const QByteArray& Current()
{
    static const QByteArray token = [] {
        std::array<quint32, 4> words{};
        QRandomGenerator::system()->fillRange(words.data(), words.size());
        return QByteArray(reinterpret_cast<const char*>(words.data()), int(sizeof(words)));
    }();
    return token;
}

void Write(QDataStream& out)
{
    out.writeRawData(Current().constData(), int(Current().size()));
}

bool ReadAndCheck(QDataStream& in)
{
    QByteArray got(Current().size(), '\0');
    // A stream that ends early gives a smaller count and is refused.
    return in.readRawData(got.data(), int(got.size())) == got.size() && got == Current();
}

} // namespace DragToken
