#pragma once
// The store's address-list column: per address a 4-byte length and the bytes of the name, then of
// the address. Binary, so no character of a decoded header can break the encoding. The one
// definition every writer of the messages table uses.

#include "maileng/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace AddressListBlob {
inline void PutString(std::string& out, std::string_view s)
{
    const std::uint32_t n = static_cast<std::uint32_t>(s.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out.append(s);
}

inline std::string Encode(const std::vector<TAddress>& list)
{
    std::string out;
    for (const TAddress& a : list) {
        PutString(out, a.name);
        PutString(out, a.address);
    }
    return out;
}
}  // namespace AddressListBlob
