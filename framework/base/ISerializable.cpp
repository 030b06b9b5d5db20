/*
 * Turns integers and texts into the shared binary layout and back, for derived records to call
 * field by field. Nothing in the stream names a field, so a record has to read its fields in the
 * order it wrote them. Both text functions build on the integer ones for the byte count.
 */
#include "framework/base/ISerializable.h"

#include "framework/base/TextConversion.h"

#include <algorithm>

void ISerializable::writeInt32(std::ostream& out, std::int32_t value)
{
    auto bits = static_cast<std::uint32_t>(value);
    char bytes[4] = { static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
        static_cast<char>(bits >> 24) };
    out.write(bytes, sizeof bytes);
}

void ISerializable::writeText(std::ostream& out, const std::wstring& text)
{
    std::string bytes = toMultiByte(text);
    // The count is taken after the conversion, because a character may need more than one byte.
    writeInt32(out, static_cast<std::int32_t>(bytes.size()));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::int32_t ISerializable::readInt32(std::istream& in)
{
    unsigned char bytes[4] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    if (!in) return 0;
    // The top byte is widened to unsigned first: 0x80 or more shifted by 24 would not fit a signed
    // int. The bytes 78 56 34 12 give 0x12345678.
    return static_cast<std::int32_t>(
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::wstring ISerializable::readText(std::istream& in)
{
    std::int32_t count = readInt32(in);
    if (count < 1) return {};
    // Read in pieces, so a damaged count cannot ask for more memory than the stream holds.
    std::string bytes;
    char piece[4096];
    // A count of 5000 is read as 4096 and then 904 bytes; a stream that ends early stops the loop,
    // and the partial text is dropped below.
    for (std::int32_t left = count; left > 0 && in;) {
        auto size = std::min<std::int32_t>(left, sizeof piece);
        in.read(piece, size);
        bytes.append(piece, static_cast<size_t>(in.gcount()));
        left -= size;
    }
    if (!in) return {};
    return toWide(bytes);
}
