#pragma once
// Small helpers shared by the MIME tests: readable forms of engine records for QCOMPARE.

#include "maileng/Types.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

inline QString Q(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// "Name <addr>" per entry, so a failing comparison prints the whole list.
inline QStringList Addresses(const std::vector<TAddress>& list)
{
    QStringList out;
    for (const TAddress& a : list)
        out << Q(a.name) + " <" + Q(a.address) + ">";
    return out;
}

inline std::string Bytes(const QByteArray& b)
{
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

inline std::string ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return Bytes(f.readAll());
}

// A message from header lines and a body, with CRLF line ends as on the wire.
inline std::string Msg(const std::string& headers, const std::string& body)
{
    std::string out;
    for (char c : headers) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out + "\r\n" + body;
}
