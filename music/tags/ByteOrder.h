// Fixed-size numbers in a byte buffer, big-endian (MP4, ID3) and little-endian (RIFF, ASF).
#pragma once

#include <cstdint>
#include <platform/types.h>

inline std::uint64_t readBigEndian(const BYTE* bytes, int count)
{
    std::uint64_t value = 0;
    for (int index = 0; index < count; ++index)
        value = value << 8 | bytes[index];
    return value;
}

inline std::uint64_t readLittleEndian(const BYTE* bytes, int count)
{
    std::uint64_t value = 0;
    for (int index = count - 1; index >= 0; --index)
        value = value << 8 | bytes[index];
    return value;
}

inline WORD bigEndian16(const BYTE* bytes)
{
    return static_cast<WORD>(readBigEndian(bytes, 2));
}
inline DWORD bigEndian24(const BYTE* bytes)
{
    return static_cast<DWORD>(readBigEndian(bytes, 3));
}
inline DWORD bigEndian32(const BYTE* bytes)
{
    return static_cast<DWORD>(readBigEndian(bytes, 4));
}
inline ULONGLONG bigEndian64(const BYTE* bytes)
{
    return readBigEndian(bytes, 8);
}
inline WORD littleEndian16(const BYTE* bytes)
{
    return static_cast<WORD>(readLittleEndian(bytes, 2));
}
inline DWORD littleEndian32(const BYTE* bytes)
{
    return static_cast<DWORD>(readLittleEndian(bytes, 4));
}
inline ULONGLONG littleEndian64(const BYTE* bytes)
{
    return readLittleEndian(bytes, 8);
}

// The 28-bit sizes of ID3v2 headers: four bytes of seven bits each, high byte first.
inline DWORD synchsafe28(const BYTE* bytes)
{
    return static_cast<DWORD>(bytes[0] & 0x7F) << 21 | static_cast<DWORD>(bytes[1] & 0x7F) << 14
        | static_cast<DWORD>(bytes[2] & 0x7F) << 7 | static_cast<DWORD>(bytes[3] & 0x7F);
}

// A four-character code as one number, first character in the high byte.
constexpr DWORD fourCharacterCode(const char (&code)[5])
{
    return static_cast<DWORD>(static_cast<BYTE>(code[0])) << 24 | static_cast<DWORD>(static_cast<BYTE>(code[1])) << 16
        | static_cast<DWORD>(static_cast<BYTE>(code[2])) << 8 | static_cast<DWORD>(static_cast<BYTE>(code[3]));
}
