// A record written to and read from binary streams.
//
// Every implementer keeps one layout: a 32-bit integer is its 4 bytes, little-endian; a text is an int32
// byte count followed by that many ANSI bytes without a terminator, and an empty text is the count 0 alone.
#pragma once

#include "framework/base/RefObject.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

class ISerializable : public RefObject {
public:
    virtual void serialize(std::ostream& out) = 0;
    // A damaged or short input leaves the stream failed; the record keeps what was read.
    virtual void deserialize(std::istream& in) = 0;

protected:
    static void writeInt32(std::ostream& out, std::int32_t value);
    static void writeText(std::ostream& out, const std::wstring& text);
    static std::int32_t readInt32(std::istream& in);
    static std::wstring readText(std::istream& in);
};
