#pragma once
// One entry of a person list (the address book or the blocked senders): a plain value record.

#include "maileng/Types.h"

#include <cstddef>
#include <string>

class CPerson
{
public:
    CPerson() = default;
    CPerson(PersonID id, std::string displayName, std::string address)
        : m_id(id), m_name(std::move(displayName)), m_address(std::move(address))
    {
    }

    PersonID GetPersonID() const { return m_id; }
    const std::string& GetDisplayName() const { return m_name; } // UTF-8
    const std::string& GetAddress() const { return m_address; }
    void SetPersonID(PersonID id) { m_id = id; }
    void SetDisplayName(std::string name) { m_name = std::move(name); }
    void SetAddress(std::string address) { m_address = std::move(address); }

    // Limits the lists enforce: display names in characters (UTF-8 code points), addresses in
    // bytes (the SMTP path limit less its angle brackets).
    static constexpr std::size_t GetMaxDisplayNameLength() { return 128; }
    static constexpr std::size_t GetMaxAddressLength() { return 254; }

    bool operator==(const CPerson&) const = default;

private:
    PersonID m_id = INVALID_PERSON_ID;
    std::string m_name;
    std::string m_address;
};
