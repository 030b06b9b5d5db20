// Reading fields one after the other from a block, never past its end.
#pragma once

#include "music/tags/ByteOrder.h"

class ByteCursor {
public:
    ByteCursor(const BYTE* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    size_t position() const { return m_position; }
    size_t remaining() const { return m_size - m_position; }
    // The next count bytes, or null (the cursor stays) when fewer remain.
    const BYTE* take(size_t count)
    {
        if (count > remaining()) return nullptr;
        const BYTE* taken = m_data + m_position;
        m_position += count;
        return taken;
    }
    bool skip(size_t count) { return take(count) != nullptr; }
    bool littleEndian16(WORD* value) { return readLittleEndianInto(value); }
    bool littleEndian32(DWORD* value) { return readLittleEndianInto(value); }
    bool littleEndian64(ULONGLONG* value) { return readLittleEndianInto(value); }

private:
    template <class Number> bool readLittleEndianInto(Number* value)
    {
        const BYTE* bytes = take(sizeof(Number));
        if (!bytes) return false;
        *value = static_cast<Number>(readLittleEndian(bytes, sizeof(Number)));
        return true;
    }

    const BYTE* m_data;
    size_t m_size;
    size_t m_position = 0;
};
