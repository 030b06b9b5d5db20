/*
 * Checks C streams opened by device path through _wfopen: line ends in text mode, the open modes
 * and their errors, and the sharing rules that streams and CreateFileW handles keep with each
 * other. The later tests cover velmora_fgetws, which turns the bytes of a line into wide
 * characters. The tests put exact bytes into real files of a temporary device and open them by
 * backslash path, or write through the stream and look at the real file. Errors are read right
 * after the call that failed, since later calls may change errno and the last error.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/kernel.h"
#include "support/TempDevice.h"

using velmora::test::TempDevice;

namespace {

// Reads the real file past the platform layer, in binary, so that line ends show as they are on
// disk. A missing file gives an empty text, just like an empty one.
std::string contents(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every piece velmora_fgetws gives with a buffer of count characters.
std::vector<std::wstring> pieces(FILE* stream, int count)
{
    std::vector<std::wstring> result;
    std::vector<wchar_t> buffer(static_cast<size_t>(count));
    // The count includes the terminator, so a piece holds at most count - 1 characters; the first
    // null ends the loop.
    while (velmora_fgetws(buffer.data(), count, stream))
        result.emplace_back(buffer.data());
    return result;
}

class CStreams : public testing::Test {
protected:
    TempDevice m_device;
};

}  // namespace

TEST_F(CStreams, TextModeReadsLinesWrittenElsewhere)
{
    // Only the pair of carriage return and line feed becomes one line feed; the lone carriage
    // return in the second line stays. The path below also differs in letter case from the names
    // on disk.
    m_device.write("Resources/StretchTemplates.txt", "first\r\nsecond\rstill second\r\n\r\nlast");
    FILE* stream = _wfopen(L"\\resources\\stretchtemplates.txt", L"rt");
    ASSERT_NE(stream, nullptr);
    char line[64];
    std::vector<std::string> lines;
    while (std::fgets(line, sizeof line, stream))
        lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string> { "first\n", "second\rstill second\n", "\n", "last" }));
    // Positions are those of the file: the dropped carriage returns still count.
    EXPECT_EQ(std::ftell(stream), 34);
    // Offset 7 is just behind "first" and its two line-end bytes. The next line takes 21 bytes in
    // the file, which makes the 28 expected below, though only 20 characters are delivered.
    ASSERT_EQ(std::fseek(stream, 7, SEEK_SET), 0);
    ASSERT_TRUE(std::fgets(line, sizeof line, stream));
    EXPECT_STREQ(line, "second\rstill second\n");
    EXPECT_EQ(std::ftell(stream), 28);
    std::fclose(stream);

    // Binary mode leaves the bytes alone.
    stream = _wfopen(L"\\Resources\\StretchTemplates.txt", L"rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(std::fgets(line, sizeof line, stream));
    EXPECT_STREQ(line, "first\r\n");
    std::fclose(stream);
}

TEST_F(CStreams, WritesReplaceOrAppend)
{
    // The folder Logs does not exist yet, and opening for writing does not create it.
    FILE* stream = _wfopen(L"\\Logs\\name.txt", L"w");
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    m_device.write("Logs/addresses.txt", "an old and longer text\n");
    // The old text is longer than the new one, so any of it left behind would show in the final
    // comparison.
    stream = _wfopen(L"\\logs\\ADDRESSES.txt", L"wt");
    ASSERT_NE(stream, nullptr);
    std::fputs("Departure\n", stream);
    std::fclose(stream);
    stream = _wfopen(L"\\Logs\\addresses.txt", L"a");
    ASSERT_NE(stream, nullptr);
    std::fprintf(stream, "%s\n", "Destination");
    std::fclose(stream);
    EXPECT_EQ(contents(m_device.root() / "Logs/addresses.txt"), "Departure\nDestination\n");

    // "rw" is no valid mode and is refused as such, although the file exists.
    EXPECT_EQ(_wfopen(L"\\Logs\\addresses.txt", L"rw"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(_wfopen(L"\\Logs\\missing.txt", L"r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(CStreams, StreamsRespectFilesHeldWithoutSharing)
{
    m_device.write("Logs/log.dat", "points");
    // Share mode 0 keeps out every other opener, so the stream below fails until this handle is
    // closed.
    HANDLE logger = CreateFileW(L"\\Logs\\log.dat", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(logger, INVALID_HANDLE_VALUE);
    EXPECT_EQ(_wfopen(L"\\Logs\\log.dat", L"rb"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(logger);

    FILE* stream = _wfopen(L"\\Logs\\log.dat", L"rb");
    ASSERT_NE(stream, nullptr);
    // A stream does not share deletion, and closing it lets go.
    EXPECT_FALSE(DeleteFileW(L"\\Logs\\log.dat"));
    std::fclose(stream);
    EXPECT_TRUE(DeleteFileW(L"\\Logs\\log.dat"));
}

TEST_F(CStreams, WideLinesFromUtf8WithByteOrderMark)
{
    m_device.write(
        "Resources/languages.txt", "\xEF\xBB\xBF[DEU]\r\nSettings :: Einstellungen \xC3\xBC\r\n\xF0\x9F\x9A\x97\n");
    FILE* stream = _wfopen(L"\\Resources\\languages.txt", L"rt");
    ASSERT_NE(stream, nullptr);
    // The byte order mark is not part of the first line, and the four UTF-8 bytes of the last one
    // become a single wide character.
    EXPECT_EQ(pieces(stream, 256),
        (std::vector<std::wstring> { L"[DEU]\n", L"Settings :: Einstellungen \u00fc\n", L"\U0001F697\n" }));
    std::fclose(stream);
}

TEST_F(CStreams, WideLinesLongerThanTheBufferComeInPieces)
{
    // 300 characters, most of them two bytes long: no character may be split between pieces.
    std::string line;
    // Each round adds two characters in three bytes, 450 bytes in all, so counts of bytes and of
    // characters drift apart.
    for (int index = 0; index < 150; ++index)
        line += "a\xC3\xA4";
    m_device.write("long.txt", line + "\n");
    FILE* stream = _wfopen(L"\\long.txt", L"rt");
    ASSERT_NE(stream, nullptr);
    std::vector<std::wstring> read = pieces(stream, 256);
    std::fclose(stream);
    // With the line feed there are 301 characters and at most 255 fit in a piece. Where the cut
    // falls is left open; the joined text shows whether a character was lost, doubled or split.
    ASSERT_GE(read.size(), 2u);
    std::wstring joined;
    for (const std::wstring& piece : read) {
        EXPECT_LE(piece.size(), 255u);
        joined += piece;
    }
    std::wstring expected;
    for (int index = 0; index < 150; ++index)
        expected += L"a\u00e4";
    EXPECT_EQ(joined, expected + L"\n");
}

TEST_F(CStreams, WideLinesThatAreNotUtf8ReadAsWindows1252)
{
    // "für 5 €" in Windows-1252, then a line cut short by the end of the file.
    m_device.write("latin.txt", "f\xFCr 5 \x80\n\xE4\xB8");
    FILE* stream = _wfopen(L"\\latin.txt", L"rt");
    ASSERT_NE(stream, nullptr);
    wchar_t buffer[4];
    // A count of 0 has no room even for the terminator. The refused call takes nothing from the
    // stream: the first line still comes whole below.
    EXPECT_EQ(velmora_fgetws(buffer, 0, stream), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(pieces(stream, 256), (std::vector<std::wstring> { L"f\u00fcr 5 \u20ac\n", L"\u00e4\u00b8" }));
    std::fclose(stream);
}
