/*
 * Carries a running CRC-32 through zlib, piece by piece, and joins finished checksums without
 * rereading their bytes.
 */
#include "engine/store/SourceChecksum.h"

#include <zlib.h>

void CSourceChecksum::Add(std::string_view bytes)
{
    // zlib answers a null buffer with the initial value 0, which would wipe the running checksum.
    if (!bytes.empty())
        m_crc = static_cast<std::uint32_t>(crc32_z(m_crc, reinterpret_cast<const Bytef*>(bytes.data()),
                                                   static_cast<z_size_t>(bytes.size())));
}

std::uint32_t CSourceChecksum::Combine(std::uint32_t a, std::uint32_t b, std::uint64_t lengthB)
{
    return static_cast<std::uint32_t>(crc32_combine(a, b, static_cast<z_off_t>(lengthB)));
}
