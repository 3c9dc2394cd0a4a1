#pragma once
// The checksum kept beside every message source and every pack (CRC-32, zlib's polynomial), so
// that bytes changed on the disk after they were written are found when they are read instead
// of being shown as mail. Fed in pieces as the bytes arrive (a receive run streaming a message
// into its pack), or over a whole source at once; both give the same value.
//
// Chosen for speed over strength: it guards against damage, not against someone who can write
// the profile (who could rewrite the checksum too). zlib's table-driven CRC runs at about 3 GB/s
// here, fifteen times what a receive run takes in.
//
// Threads: a value object; one per stream of bytes.

#include <cstdint>
#include <string_view>

class CSourceChecksum
{
public:
    void Add(std::string_view bytes);
    std::uint32_t Value() const { return m_crc; }
    static std::uint32_t Of(std::string_view bytes)
    {
        CSourceChecksum c;
        c.Add(bytes);
        return c.Value();
    }
    // The checksum of A followed by B, from theirs and B's length (a pack's from its sources').
    static std::uint32_t Combine(std::uint32_t a, std::uint32_t b, std::uint64_t lengthB);

private:
    std::uint32_t m_crc = 0; // the CRC of no bytes
};
