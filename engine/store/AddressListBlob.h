#pragma once
// The store's address-list column: per address a 4-byte length and the bytes of the name, then of
// the address. Binary, so no character of a decoded header can break the encoding. The one
// definition every writer and reader of the messages table uses.

#include "maileng/CMessageInfo.h"
#include "maileng/Types.h"

#include <cstdint>
#include <cstring>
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

// Appends views into blob; a damaged blob ends the list where it stops making sense.
inline void Decode(std::string_view blob, std::vector<TAddressView>& out)
{
    auto take = [&](std::string_view& s) {
        std::uint32_t n = 0;
        if (blob.size() < sizeof n)
            return false;
        std::memcpy(&n, blob.data(), sizeof n);
        blob.remove_prefix(sizeof n);
        if (blob.size() < n)
            return false;
        s = blob.substr(0, n);
        blob.remove_prefix(n);
        return true;
    };
    while (!blob.empty()) {
        TAddressView v;
        if (!take(v.name) || !take(v.address))
            break;
        out.push_back(v);
    }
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
} // namespace AddressListBlob
