#pragma once
// The string table's texts carry C-style conversions ("%lu message(s) sent %s"). They are filled here
// by substitution only: an argument's characters are never read as conversions, so a server name or
// a server's error text with a '%' in it cannot change what is shown.

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string>

class TTextArg
{
public:
    TTextArg(std::uint32_t v) : m_number(v) {}
    TTextArg(int v) : m_number(v) {}
    TTextArg(std::int64_t v) : m_number(v) {}
    TTextArg(const QString& v) : m_text(v), m_isText(true) {}
    TTextArg(const std::string& v) : m_text(QString::fromStdString(v)), m_isText(true) {}
    TTextArg(const char* v) : m_text(QString::fromUtf8(v)), m_isText(true) {}

    // A number given for %s is written as a number; a text given for %d as itself.
    QString AsText() const { return m_isText ? m_text : QString::number(m_number); }

private:
    std::int64_t m_number = 0;
    QString m_text;
    bool m_isText = false;
};

// Fills %d, %i, %u, %s (with any l/h length and flags, which are ignored) and %% in order. A
// conversion without an argument gives nothing; a '%' that starts no known conversion stays as is.
QString FormatText(const QString& format, std::initializer_list<TTextArg> args);
// The same on the string table's text with that id (an unknown id gives the empty text).
QString FormatString(std::uint32_t id, std::initializer_list<TTextArg> args);
