// Reads of the parser base over a file and over memory: reads served from its cached block must give the bytes and
// failures that reading the file directly gives, across page and block edges and at the end of the file.
#include "music/tags/ZanParserImpl.h"
#include "TagTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Reader : public ZanParserImpl {
public:
    explicit Reader(const wchar_t* path)
        : ZanParserImpl(path)
    {
    }
    Reader(const BYTE* data, size_t size)
        : ZanParserImpl(data, size)
    {
    }
    HRESULT parse(MediaTagInfo*) override { return E_NOTIMPL; }
    using ZanParserImpl::open;
    using ZanParserImpl::readAt;
    using ZanParserImpl::size;
};

struct ReadCase {
    LONGLONG offset;
    DWORD count;
    DWORD origin;
    bool succeeds;
};

constexpr LONGLONG kFileSize = 40000;

// In this order on one reader, so that each read meets the block the reads before it left.
const ReadCase kCases[] = {
    { 0, 8, FILE_BEGIN, true },
    { 4090, 12, FILE_BEGIN, true },          // across a page
    { 16380, 8, FILE_BEGIN, true },          // across the end of the first block
    { 100, 2000, FILE_BEGIN, true },         // a large read inside the cached block
    { 30000, 3000, FILE_BEGIN, true },       // a large read outside it
    { kFileSize - 10, 10, FILE_BEGIN, true },
    { kFileSize - 5, 10, FILE_BEGIN, false }, // past the end
    { kFileSize, 0, FILE_BEGIN, true },
    { kFileSize + 1, 0, FILE_BEGIN, false },
    { -1, 1, FILE_BEGIN, false },
    { -8, 8, FILE_END, true },
    { -kFileSize, 16, FILE_END, true },
    { -kFileSize - 1, 1, FILE_END, false },
    { 1, 1, FILE_END, false },
    { 5, 1, FILE_CURRENT, false },
    { 0, static_cast<DWORD>(kFileSize), FILE_BEGIN, true },
};

std::string patternBytes()
{
    std::string bytes(kFileSize, '\0');
    for (LONGLONG index = 0; index < kFileSize; ++index)
        bytes[index] = static_cast<char>(index * 7 % 251);
    return bytes;
}

void expectCases(Reader& reader, const std::string& bytes)
{
    ASSERT_EQ(reader.open(), S_OK);
    ULONGLONG size = 0;
    ASSERT_EQ(reader.size(&size), S_OK);
    EXPECT_EQ(size, static_cast<ULONGLONG>(kFileSize));
    for (const ReadCase& read : kCases) {
        SCOPED_TRACE(testing::Message() << "offset " << read.offset << " count " << read.count << " origin "
                                        << read.origin);
        std::vector<BYTE> buffer(read.count + 1);
        HRESULT result = reader.readAt(buffer.data(), read.count, read.offset, read.origin);
        if (!read.succeeds) {
            EXPECT_EQ(result, E_INVALIDARG);
            continue;
        }
        ASSERT_EQ(result, S_OK);
        LONGLONG start = read.origin == FILE_END ? kFileSize + read.offset : read.offset;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + read.count), bytes.substr(start, read.count));
    }
}

TEST(ParserRead, FileReadsMatchTheBytesAndFailWherePastTheEnd)
{
    velmora::test::TagFiles files;
    std::string bytes = patternBytes();
    std::wstring path = files.write("pattern.bin", bytes);
    Reader reader(path.c_str());
    expectCases(reader, bytes);
}

TEST(ParserRead, MemoryReadsAnswerAsFileReads)
{
    std::string bytes = patternBytes();
    Reader reader(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    expectCases(reader, bytes);
}

TEST(ParserRead, AClosedFileReadsNothing)
{
    velmora::test::TagFiles files;
    std::wstring path = files.write("pattern.bin", patternBytes());
    Reader reader(path.c_str());
    BYTE byte = 0;
    ULONGLONG size = 0;
    EXPECT_EQ(reader.readAt(&byte, 1, 0), E_INVALIDARG);
    EXPECT_EQ(reader.size(&size), E_FAIL);
    Reader missing(L"\\missing.bin");
    EXPECT_EQ(missing.open(), E_INVALIDARG);
}

} // namespace
