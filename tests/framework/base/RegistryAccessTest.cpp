/*
 * Checks the registry helpers by writing values through them and reading them back, both through
 * the matching query helpers and through direct platform calls that show the bytes as stored. The
 * tests fix the size convention: a size goes in as the buffer's capacity and comes out as the
 * amount read, counted in characters for strings and in bytes for raw data and numbers. They also
 * fix what failure leaves behind, namely the caller's buffer and size as they were. Each test runs
 * on its own fixture object with its own device.
 */
#include "framework/base/RegistryAccess.h"

#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <platform/registry.h>
#include <platform/utf.h>
#include <string>
#include <vector>

namespace {

const wchar_t* const kKey = L"\\Software\\Tarnwick\\PanelKeeper\\Panels\\Velmora\\";

// The bytes the registry holds for a value, read past the helpers.
std::string storedBytes(const wchar_t* valueName, DWORD* type = nullptr)
{
    HKEY key = nullptr;
    // The marker text differs from any bytes expected below, so a missing key shows up as a
    // readable mismatch.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    DWORD size = 0;
    // With no data pointer this call only asks for size and type. A missing value leaves size at 0
    // and the function returns an empty string.
    RegQueryValueExW(key, valueName, nullptr, type, nullptr, &size);
    std::string bytes(size, '\0');
    RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &size);
    RegCloseKey(key);
    return bytes;
}

class RegistryAccessTest : public testing::Test {
protected:
    velmora::test::TempDevice m_device;
};

TEST_F(RegistryAccessTest, StringsAreStoredAsTerminatedUtf16AndReadAsCharacters)
{
    ASSERT_EQ(regSetString(kKey, L"Email", L"abc"), ERROR_SUCCESS);
    DWORD type = 0;
    // Three characters and the terminator take two bytes each, low byte first, so 8 bytes. The
    // explicit length keeps the zeros inside the literal from ending the string early.
    EXPECT_EQ(storedBytes(L"Email", &type), std::string("a\0b\0c\0\0\0", 8));
    EXPECT_EQ(type, REG_SZ);

    wchar_t buffer[10];
    // In: room for 10 characters with the terminator. Out: 3, the characters without it.
    DWORD size = 10;
    EXPECT_EQ(regQueryString(kKey, L"Email", buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_STREQ(buffer, L"abc");

    ASSERT_EQ(regSetString(kKey, L"CurrentTrack", L"\\My Music\\Gr\u00fc\u00dfe \U0001F697.mp3"), ERROR_SUCCESS);
    wchar_t track[260];
    size = 260;
    EXPECT_EQ(regQueryValue(kKey, L"CurrentTrack", track, &size), ERROR_SUCCESS);
    EXPECT_STREQ(track, L"\\My Music\\Gr\u00fc\u00dfe \U0001F697.mp3");
    // The count is in wide characters: the car symbol counts once here although UTF-16 needs two
    // units for it.
    EXPECT_EQ(size, 21u);
}

TEST_F(RegistryAccessTest, BufferTooSmallLeavesItUnchanged)
{
    ASSERT_EQ(regSetString(kKey, L"Email", L"abcdef"), ERROR_SUCCESS);
    wchar_t buffer[4] = { L'x', L'y', L'z', L'\0' };
    DWORD size = 4;
    // Six characters and a terminator need room for 7, and only 4 are offered. The size stays 4
    // and does not report the room needed.
    EXPECT_EQ(regQueryString(kKey, L"Email", buffer, &size), ERROR_MORE_DATA);
    EXPECT_STREQ(buffer, L"xyz");
    EXPECT_EQ(size, 4u);
}

TEST_F(RegistryAccessTest, UnterminatedStoredStringComesBackWholeAndTerminated)
{
    std::string bytes = velmora::platform::toUtf16Le(L"abcd");
    // Only the 8 bytes of the four characters are written, with no terminator, as the direct read
    // confirms.
    ASSERT_EQ(regSetStringBytes(kKey, L"Raw", bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
    EXPECT_EQ(storedBytes(L"Raw"), bytes);

    wchar_t buffer[8];
    // Filled with a visible character so that a terminator the query failed to add could not be
    // there by luck.
    std::wmemset(buffer, L'#', 8);
    DWORD size = 8;
    EXPECT_EQ(regQueryString(kKey, L"Raw", buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(buffer, L"abcd");

    // Exactly as many characters as the buffer holds besides the terminator.
    size = 5;
    EXPECT_EQ(regQueryString(kKey, L"Raw", buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(buffer, L"abcd");
}

TEST_F(RegistryAccessTest, RawBytesInAStringValuePassUnchanged)
{
    // A double's 8 bytes kept in a string value.
    const BYTE raw[8] = { 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0xFF, 0xDF };
    ASSERT_EQ(regSetStringBytes(kKey, L"NightModeLongitude", raw, sizeof raw), ERROR_SUCCESS);
    BYTE read[8] = {};
    // This helper counts in bytes, not characters.
    DWORD size = sizeof read;
    EXPECT_EQ(regQueryStringBytes(kKey, L"NightModeLongitude", read, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    // Both sides are built with a length, because the data begins with zero bytes and would
    // otherwise compare as two empty strings.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read), 8), std::string(reinterpret_cast<const char*>(raw), 8));
}

TEST_F(RegistryAccessTest, MultiStringKeepsItsInnerTerminators)
{
    std::vector<BYTE> bytes = velmora::platform::registryMultiStringBytes({ L"\\Storage Card", L"\\MUSIC" });
    ASSERT_EQ(regSetValue(REG_MULTI_SZ, kKey, L"PlayFromFolderRoot", bytes.data(), static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
    wchar_t buffer[5199];
    DWORD size = 5199;
    EXPECT_EQ(regQueryValue(kKey, L"PlayFromFolderRoot", buffer, &size), ERROR_SUCCESS);
    // The reported size leaves out only the last terminator: 13 + 1 + 6 + 1 = 21 characters.
    // Adding 1 brings the closing one into the comparison, 22 in all.
    EXPECT_EQ(std::wstring(buffer, size + 1), std::wstring(L"\\Storage Card\0\\MUSIC\0\0", 22));
}

TEST_F(RegistryAccessTest, DwordRoundTrip)
{
    ASSERT_EQ(regSetDword(kKey, L"CurrentVolume", 0xDEADBEEF), ERROR_SUCCESS);
    EXPECT_EQ(storedBytes(L"CurrentVolume"), "\xEF\xBE\xAD\xDE");
    DWORD value = 0;
    EXPECT_EQ(regQueryDword(kKey, L"CurrentVolume", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 0xDEADBEEFu);

    DWORD bytes = 0;
    // For a number the generic query takes and returns a size in bytes, 4 both ways.
    DWORD size = sizeof bytes;
    EXPECT_EQ(regQueryValue(kKey, L"CurrentVolume", &bytes, &size), ERROR_SUCCESS);
    EXPECT_EQ(bytes, 0xDEADBEEFu);
    EXPECT_EQ(size, 4u);
}

TEST_F(RegistryAccessTest, MissingValueFailsAndLeavesTheBuffer)
{
    wchar_t buffer[4] = { L'k', L'e', L'p', L'\0' };
    DWORD size = 4;
    EXPECT_EQ(regQueryString(kKey, L"Nothing", buffer, &size), E_FAIL);
    EXPECT_STREQ(buffer, L"kep");
    EXPECT_EQ(size, 4u);
    DWORD value = 7;
    // Querying under a key that does not exist fails like a missing value and leaves the caller's
    // 7 in place.
    EXPECT_EQ(regQueryDword(L"Software\\Elsewhere", L"Nothing", &value), E_FAIL);
    EXPECT_EQ(value, 7u);

    // Opening creates the key.
    HKEY key = nullptr;
    EXPECT_EQ(regOpenKey(L"Software\\Elsewhere", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // The direct open uses other letter case and no leading backslash, and still finds the key
    // because key names ignore case.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"software\\ELSEWHERE", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryAccessTest, MissingArgumentsAndZeroSizesAreErrors)
{
    // The value exists, so the errors below come from the arguments and not from a missing value.
    ASSERT_EQ(regSetString(kKey, L"Email", L"abc"), ERROR_SUCCESS);
    wchar_t buffer[4] = {};
    DWORD size = 4;
    DWORD zero = 0;
    EXPECT_EQ(regQueryValue(nullptr, L"Email", buffer, &size), E_INVALIDARG);
    EXPECT_EQ(regQueryValue(kKey, nullptr, buffer, &size), E_INVALIDARG);
    EXPECT_EQ(regQueryValue(kKey, L"Email", nullptr, &size), E_INVALIDARG);
    EXPECT_EQ(regQueryValue(kKey, L"Email", buffer, nullptr), E_INVALIDARG);
    // A capacity of zero has no room even for the terminator, so it is an argument error and not
    // ERROR_MORE_DATA.
    EXPECT_EQ(regQueryString(kKey, L"Email", buffer, &zero), E_INVALIDARG);
    EXPECT_EQ(regQueryDword(kKey, L"Email", nullptr), E_INVALIDARG);
    EXPECT_EQ(regSetString(kKey, L"Email", nullptr), E_INVALIDARG);
    EXPECT_EQ(regSetValue(REG_BINARY, kKey, L"Email", nullptr, 4), E_INVALIDARG);
    HKEY key = nullptr;
    EXPECT_EQ(regOpenKey(nullptr, &key), E_INVALIDARG);
}

} // namespace
