// Little-endian fields and four-character codes of RIFF files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace kalvio::riff {

// Built from single bytes, so p needs no alignment and the host's byte order does not matter.
inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p)
{
    // Each byte is widened before its shift: as a plain int, a byte of 0x80 or more moved up by 24
    // would not fit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | (uint64_t(le32(p + 4)) << 32); }

inline void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void put64(uint8_t* p, uint64_t v)
{
    put32(p, uint32_t(v));
    put32(p + 4, uint32_t(v >> 32));
}

// A four-character code as the 32-bit little-endian value it is stored as.
constexpr uint32_t fourcc(const char (&s)[5])
{
    // "RIFF" gives 0x46464952, the value le32 reads from those four bytes in a file. The casts
    // through uint8_t keep characters above 127 from sign-extending into the other bytes.
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16)
           | (uint32_t(uint8_t(s[3])) << 24);
}

inline std::string fourccText(uint32_t v)
{
    std::string s(4, ' ');
    // Low byte first, which undoes fourcc: the text comes back in file order, control bytes
    // included.
    for (int i = 0; i < 4; ++i) s[i] = char((v >> (8 * i)) & 0xFF);
    return s;
}

} // namespace kalvio::riff
