// The shell's typed reads of state values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "support/TempDevice.h"

using namespace velmora::platform;
using velmora::test::TempDevice;

namespace {

// RegCreateKeyExW opens the key when it already exists, so repeated calls with one path gather
// several values under it. The ASSERT_ macros need a void function and return from this helper
// alone: a failed write marks the test as failed, but the test body still goes on.
void set(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type, const std::vector<BYTE>& data)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(StateRead, DwordsAreReadOnlyFromFourByteDwordValues)
{
    TempDevice device;
    DWORD status = 0x20010000;
    set(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", REG_DWORD,
        std::vector<BYTE>(reinterpret_cast<BYTE*>(&status), reinterpret_cast<BYTE*>(&status) + 4));
    set(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Short", REG_DWORD, {1, 2});
    set(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Text", REG_SZ, registryStringBytes(L"1"));
    struct Case {
        const wchar_t* key;
        const wchar_t* name;
        HRESULT result;
    };
    // The first case asks for "STATUS" although the value was written as "Status", so names must
    // match without regard to case. "Short" has the right type with two bytes and "Text" the wrong
    // type; both count as invalid data, not as missing.
    const Case cases[] = {
        {L"System\\State\\Phone", L"STATUS", S_OK},
        {L"System\\State\\Phone", L"Missing", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {L"System\\State\\Nothing", L"Status", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {L"System\\State\\Phone", L"Short", HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {L"System\\State\\Phone", L"Text", HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
    };
    for (const Case& test : cases) {
        // The marker shows whether the output was touched: a failed read must leave 0x5A5A in
        // place.
        DWORD value = 0x5A5A;
        EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, test.key, test.name, &value), test.result) << test.name;
        EXPECT_EQ(value, test.result == S_OK ? status : 0x5A5Au) << test.name;
    }
    EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", nullptr), E_INVALIDARG);
}

TEST(StateRead, StringsAlwaysEndInsideTheBuffer)
{
    TempDevice device;
    set(HKEY_CURRENT_USER, L"ControlPanel\\Owner", L"E-mail", REG_SZ, registryStringBytes(L"driver@example.com"));
    set(HKEY_CURRENT_USER, L"ControlPanel\\Owner", L"Raw", REG_SZ, {'a', 0, 'b', 0});  // no terminator
    set(HKEY_CURRENT_USER, L"ControlPanel\\Owner", L"Number", REG_DWORD, {1, 0, 0, 0});
    struct Case {
        const wchar_t* name;
        UINT size;
        HRESULT result;
        std::wstring text;
    };
    // Sizes count wide characters including the terminator. The address has 18 characters, so 19
    // just fits and 18 is refused. "Raw" stores two UTF-16 units without a terminator, so a size
    // of 3 leaves room for the one the read must add.
    const Case cases[] = {
        {L"E-mail", 260, S_OK, L"driver@example.com"},
        {L"e-mail", 19, S_OK, L"driver@example.com"},
        {L"E-mail", 18, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), L""},
        {L"Raw", 3, S_OK, L"ab"},
        {L"Number", 260, HRESULT_FROM_WIN32(ERROR_INVALID_DATA), L""},
        {L"Missing", 260, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L""},
    };
    for (const Case& test : cases) {
        // One element more than the size passed on, all filled with '#'. The last one must
        // survive, which catches a write past the end, and a failed read must still store a
        // terminator at the front to compare equal to the empty text.
        std::vector<wchar_t> buffer(test.size + 1, L'#');
        EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, L"ControlPanel\\Owner", test.name, buffer.data(), test.size),
                  test.result)
            << test.name;
        EXPECT_EQ(std::wstring(buffer.data()), test.text) << test.name;
        EXPECT_EQ(buffer[test.size], L'#') << test.name;
    }
    // A size of zero has no room even for a terminator, so the call is an argument error, not a
    // short buffer.
    wchar_t one[1];
    EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, L"ControlPanel\\Owner", L"E-mail", one, 0), E_INVALIDARG);
}

}  // namespace
