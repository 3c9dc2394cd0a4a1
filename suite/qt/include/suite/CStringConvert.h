#pragma once
// Conversions between the suite's string forms: QString (the wide form) and UTF-8 bytes (the
// multi-byte form the engine and the exports use).

#include <QString>
#include <string>

namespace CStringConvert {
inline QString ToBSTR(const std::string& mbs)
{
    return QString::fromStdString(mbs);
}
inline QString ToBSTR(const char* mbs)
{
    return QString::fromUtf8(mbs ? mbs : "");
}
inline std::string ToMBS(const QString& wide)
{
    return wide.toStdString();
}
} // namespace CStringConvert
