#pragma once
// One condition of a filter rule: a plain value record.

#include <cstdint>
#include <string>

enum EFilterType : std::uint32_t
{
    FT_USER = 0,            // entered in the rule wizard: field, comparison and text apply
    FT_STANDARD_JUNK = 1,   // the built-in standard junk test (field, comparison, text unused)
    FT_AGGRESSIVE_JUNK = 2, // the built-in aggressive junk test (field, comparison, text unused)
};

enum EFilterField : std::uint32_t
{
    FF_FROM = 1,
    FF_TO_OR_CC = 2,
    FF_SUBJECT = 3,
    FF_BODY = 4,
    FF_HEADERS = 5, // the whole header block
};

enum EFilterComparison : std::uint32_t
{
    FC_CONTAINS = 1,            // the field contains the text (case-insensitive)
    FC_NOT_CONTAINS = 2,        // the field does not contain the text
    FC_IN_ADDRESS_BOOK = 3,     // the field holds an address that is in the address book
    FC_NOT_IN_ADDRESS_BOOK = 4, // the field holds an address that is not in the address book
};

class CFilterCondition
{
public:
    CFilterCondition() = default;
    CFilterCondition(std::uint32_t type, std::uint32_t field, std::uint32_t comparison, std::string text)
        : m_type(type), m_field(field), m_comparison(comparison), m_text(std::move(text))
    {
    }

    // Values outside the enums are kept as given (a rule from a newer version stays intact);
    // such a condition never holds.
    std::uint32_t GetType() const { return m_type; }
    std::uint32_t GetField() const { return m_field; }
    std::uint32_t GetComparison() const { return m_comparison; }
    const std::string& GetText() const { return m_text; }

    bool operator==(const CFilterCondition&) const = default;

private:
    std::uint32_t m_type = FT_USER;
    std::uint32_t m_field = FF_FROM;
    std::uint32_t m_comparison = FC_CONTAINS;
    std::string m_text; // UTF-8
};
