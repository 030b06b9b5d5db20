/*
 * Turns numbers and texts into bytes in the order a test file needs, stores them on the temporary
 * device and runs the parser that fits the path.
 */
#include "TagTestSupport.h"

#include "music/tags/ParserFactory.h"

#include <platform/utf.h>

namespace velmora::test {

std::string bigEndian(std::uint64_t value, int bytes)
{
    std::string result(static_cast<size_t>(bytes), '\0');
    // Fills from the last byte while the value shifts down. Bytes that do not fit are dropped:
    // bigEndian(0x1234, 1) gives 0x34.
    for (int index = bytes - 1; index >= 0; --index, value >>= 8)
        result[index] = static_cast<char>(value & 0xFF);
    return result;
}

std::string littleEndian(std::uint64_t value, int bytes)
{
    std::string result(static_cast<size_t>(bytes), '\0');
    for (int index = 0; index < bytes; ++index, value >>= 8)
        result[index] = static_cast<char>(value & 0xFF);
    return result;
}

std::string utf16(const std::wstring& text)
{
    return platform::toUtf16Le(text);
}

std::wstring TagFiles::write(const std::string& name, const std::string& bytes)
{
    m_device.write(name, bytes);
    return L"\\" + platform::fromUtf8(name);
}

ParseOutcome TagFiles::parse(const std::string& name, const std::string& bytes)
{
    std::wstring path = write(name, bytes);
    ParseOutcome outcome { E_UNEXPECTED, {} };
    std::unique_ptr<IZanParser> parser;
    outcome.result = createParser(&parser, path.c_str(), kParserFromPath);
    // If no parser can be created, that error becomes the result and the record keeps its initial
    // values.
    if (SUCCEEDED(outcome.result)) outcome.result = parser->parse(&outcome.tags);
    return outcome;
}

} // namespace velmora::test
