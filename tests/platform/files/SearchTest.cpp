/*
 * Runs wildcard and exact-name searches through FindFirstFileExW, FindNextFileW and FindClose over
 * a small music folder with hidden files, subfolders and symbolic links. Most tests go through the
 * search helper, which collects a whole search into a map from name to attributes or hands out the
 * error of a failed first call. The size and invalid-handle checks call the functions directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/utf.h"
#include "support/TempDevice.h"

using velmora::platform::toUtf8;
using velmora::test::TempDevice;

namespace {

class Searches : public testing::Test {
protected:
    void SetUp() override
    {
        // Files in Album and Elsewhere never belong in a result for the Music folder; if one shows
        // up, the search has descended or followed a link.
        for (const char* file : { "Music/b.mp3", "Music/A.MP3", "Music/noextension", "Music/.hidden.mp3",
                 "Music/Album/track.mp3", "Elsewhere/far.mp3" })
            m_device.write(file, "x");
        std::filesystem::create_directory(m_device.root() / "Music" / "Empty");
        std::filesystem::create_directory_symlink(m_device.root() / "Elsewhere", m_device.root() / "Music" / "Linked");
        std::filesystem::create_symlink(
            m_device.root() / "Elsewhere" / "far.mp3", m_device.root() / "Music" / "linked.mp3");
    }

    // name -> attributes of everything the search returns, or the error of the first call.
    std::map<std::string, DWORD> search(
        const wchar_t* pattern, FINDEX_SEARCH_OPS operation = FindExSearchNameMatch, DWORD* error = nullptr)
    {
        // The map sorts names by byte value, so the tests do not depend on the order in which the
        // search returns them. A name returned twice would show only once.
        std::map<std::string, DWORD> found;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileExW(pattern, FindExInfoStandard, &data, operation, nullptr, 0);
        if (find == INVALID_HANDLE_VALUE) {
            if (error) *error = GetLastError();
            return found;
        }
        // The first call has already filled data with a match, so the entry is stored before the
        // next one is asked for.
        do {
            found[toUtf8(data.cFileName)] = data.dwFileAttributes;
        } while (FindNextFileW(find, &data));
        // Read before FindClose, which could change the last error. It proves that the loop ended
        // for lack of entries and not through a failure.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(find));
        return found;
    }

    std::vector<std::string> names(const std::map<std::string, DWORD>& found)
    {
        std::vector<std::string> result;
        for (const auto& entry : found)
            result.push_back(entry.first);
        return result;
    }

    TempDevice m_device;
};

}  // namespace

TEST_F(Searches, StarAndStarDotStarMatchEveryNameWithoutDotEntries)
{
    // In the order of the map: the dot comes first, then capitals, then small letters.
    const std::vector<std::string> everything
        = { ".hidden.mp3", "A.MP3", "Album", "Empty", "Linked", "b.mp3", "linked.mp3", "noextension" };
    EXPECT_EQ(names(search(L"\\Music\\*")), everything);
    // "*.*" also returns names without a dot, such as noextension and Album.
    EXPECT_EQ(names(search(L"\\music\\*.*")), everything);
    EXPECT_EQ(
        names(search(L"/Music//*.mp3")), (std::vector<std::string> { ".hidden.mp3", "A.MP3", "b.mp3", "linked.mp3" }));
    // The question mark stands for exactly one character, so b.mp3 matches and linked.mp3 does
    // not. A.MP3 shows that patterns ignore case too.
    EXPECT_EQ(names(search(L"\\Music\\?.mp3")), (std::vector<std::string> { "A.MP3", "b.mp3" }));
    EXPECT_EQ(names(search(L"\\Music\\*ext*")), (std::vector<std::string> { "noextension" }));
}

TEST_F(Searches, ReportsHiddenFoldersAndLinksAsTheyAre)
{
    std::map<std::string, DWORD> found = search(L"\\Music\\*");
    // Indexing the map with an absent name would insert 0. The expected attributes are all
    // nonzero, so these checks also prove that the entry was found.
    EXPECT_EQ(found[".hidden.mp3"], FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(found["b.mp3"], FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(found["Album"], FILE_ATTRIBUTE_DIRECTORY);
    // A link to a folder is not a folder to a search, so a walk never follows it; a link to a file is that file.
    EXPECT_EQ(found["Linked"], FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(found["linked.mp3"], FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(
        names(search(L"\\Music\\*", FindExSearchLimitToDirectories)), (std::vector<std::string> { "Album", "Empty" }));
}

TEST_F(Searches, ReportsSizesAndNamedEntries)
{
    m_device.write("Music/sized.bin", std::string(1234, 's'));
    WIN32_FIND_DATAW data;
    // Without a wildcard the search yields a single entry, and cFileName carries the spelling on
    // disk, not the one asked for.
    HANDLE find = FindFirstFileW(L"\\MUSIC\\SIZED.BIN", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, L"sized.bin");
    EXPECT_EQ(data.nFileSizeLow, 1234u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_FALSE(FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(find);

    // A program looked for by its device name is found as the program would be started.
    m_device.write("Wayfinder/Wayfinder", "#!");
    find = FindFirstFileW(L"\\Wayfinder\\Wayfinder.exe", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, L"Wayfinder");
    FindClose(find);
}

TEST_F(Searches, Failures)
{
    // ERROR_PATH_NOT_FOUND means that the part before the last separator is not a folder, as with
    // b.mp3 used like one. ERROR_FILE_NOT_FOUND means that the folder exists but nothing in it
    // matches.
    const std::pair<const wchar_t*, DWORD> failures[] = {
        { L"\\Missing\\*", ERROR_PATH_NOT_FOUND },
        { L"\\Music\\b.mp3\\*", ERROR_PATH_NOT_FOUND },
        { L"\\Music\\*.wma", ERROR_FILE_NOT_FOUND },
        { L"\\Music\\missing.mp3", ERROR_FILE_NOT_FOUND },
        { L"\\Music\\", ERROR_FILE_NOT_FOUND },
        { L"\\Music\\..\\*", ERROR_BAD_PATHNAME },
    };
    for (const auto& [pattern, expected] : failures) {
        // The helper writes the error only when the first call fails, so 0 would remain if the
        // search had opened.
        DWORD error = 0;
        EXPECT_TRUE(search(pattern, FindExSearchNameMatch, &error).empty()) << toUtf8(pattern);
        EXPECT_EQ(error, static_cast<DWORD>(expected)) << toUtf8(pattern);
    }
    DWORD error = 0;
    // An empty result is reported by the first call as an error, not as a valid handle without
    // entries.
    EXPECT_TRUE(search(L"\\Music\\Empty\\*", FindExSearchLimitToDirectories, &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    WIN32_FIND_DATAW data;
    EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}
