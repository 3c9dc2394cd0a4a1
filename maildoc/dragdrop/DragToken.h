#pragma once
// Drag data names records of this running program only (folder and message ids mean nothing
// elsewhere), so every drag payload starts with a token drawn once per process. Data dropped from
// another program carries a different token, or none, and is refused as if no format were offered.

#include <QByteArray>
#include <QDataStream>

namespace DragToken {

// 16 bytes from the system's random source, the same for the whole life of the process.
const QByteArray& Current();
void Write(QDataStream& out);
// Reads a token from the stream: true only when it is this process's.
bool ReadAndCheck(QDataStream& in);

} // namespace DragToken
