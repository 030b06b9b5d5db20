// The registry calls on a real hive in a temporary device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/TempDevice.h"

using namespace velmora::platform;
using velmora::test::TempDevice;

namespace {

// The tests create keys and values in a hive that belongs to a temporary device, then compare
// return codes, sizes and bytes with what the calls should give. The helpers create and set report
// a failed call themselves, while query hands its code back so that a test can expect an error.
// Handles made by create gather in m_opened and are closed in TearDown, which runs before the
// fixture's members are destroyed, so the device still exists at that point. A test that opens a
// handle directly either closes it or adds it to that list.
class Registry : public ::testing::Test {
protected:
    // The root can be a predefined key or a handle from an earlier create, so trees can be built
    // relative to each other. The check is an EXPECT because gtest's ASSERT macros only work in
    // functions that return void; after a failure the null handle is stored and returned.
    HKEY create(const wchar_t* path, HKEY root = HKEY_LOCAL_MACHINE)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
        m_opened.push_back(key);
        return key;
    }
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
    // line.
    void set(HKEY key, const wchar_t* name, DWORD type, const std::vector<BYTE>& data)
    {
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    }
    // Asks twice: the first call has no buffer and yields the size, the second fetches the bytes.
    // When the first call fails, its code is returned and data keeps whatever it held. For a value
    // of zero bytes the vector becomes empty and so does the result.
    LONG query(HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data)
    {
        DWORD size = 0;
        LONG result = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
        if (result != ERROR_SUCCESS) return result;
        data.resize(size);
        return RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
    }
    void TearDown() override
    {
        // The results are ignored, so a null handle from a failed create adds no second failure
        // here.
        for (HKEY key : m_opened) RegCloseKey(key);
    }

    TempDevice m_device;
    std::vector<HKEY> m_opened;
};

std::vector<BYTE> bytes(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// Copies the number in the machine's own byte order; on a little-endian machine 0x20010000 becomes
// 00 00 01 20.
std::vector<BYTE> dwordBytes(DWORD value)
{
    std::vector<BYTE> data(4);
    std::memcpy(data.data(), &value, 4);
    return data;
}

TEST_F(Registry, EveryTypeRoundTripsWithItsExactBytes)
{
    struct Case {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // Eight raw bytes of a floating-point number, stored below as REG_SZ. They need not be text or
    // end in a zero, so a store that parsed or terminated strings would change them.
    double longitude = 13.4050;
    std::vector<BYTE> rawDouble(8);
    std::memcpy(rawDouble.data(), &longitude, 8);
    // The strings with inner zeros pass their length to std::string, since the literal alone would
    // stop at the first zero. "odd" has five bytes, two whole UTF-16 units and half of a third,
    // and "none" has no bytes at all.
    const Case cases[] = {
        {L"none", REG_NONE, {}},
        {L"terminated", REG_SZ, registryStringBytes(L"Storage Card")},
        {L"unterminated", REG_SZ, bytes(std::string("a\0b\0c\0", 6))},
        {L"odd", REG_SZ, bytes(std::string("a\0b\0c", 5))},
        {L"double in a string", REG_SZ, rawDouble},
        {L"expand", REG_EXPAND_SZ, registryStringBytes(L"%Path%\\x")},
        {L"binary", REG_BINARY, {0x00, 0xFF, 0x10, 0x00}},
        {L"dword", REG_DWORD, dwordBytes(0x20010000)},
        {L"multi", REG_MULTI_SZ, registryMultiStringBytes({L"\\MUSIC", L"\\Storage Card\\MUSIC"})},
        {L"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    HKEY key = create(L"Software\\Tarnwick\\Types");
    // All the values are written before the first is read back, so a write that disturbed another
    // value would show.
    for (const Case& test : cases) set(key, test.name, test.type, test.data);
    for (const Case& test : cases) {
        // No case uses 0xFFFF as its type, so a query that left the type untouched would fail the
        // comparison.
        DWORD type = 0xFFFF;
        std::vector<BYTE> data;
        ASSERT_EQ(query(key, test.name, type, data), ERROR_SUCCESS) << test.name;
        EXPECT_EQ(type, test.type) << test.name;
        EXPECT_EQ(data, test.data) << test.name;
    }
}

TEST_F(Registry, StringHelpersConvertAtTheByteEdge)
{
    std::vector<BYTE> data = registryStringBytes(L"G\u00fcrtel \U0001F697");
    EXPECT_EQ(data.size(), (9u + 1u) * 2u);  // the car is two UTF-16 code units
    EXPECT_EQ(registryStringFromBytes(data.data(), data.size()), L"G\u00fcrtel \U0001F697");
    // Five bytes without a terminator hold two units and a loose byte. The loose byte is dropped
    // and the text ends with the data, giving "ab".
    std::vector<BYTE> unterminated = bytes(std::string("a\0b\0c", 5));
    EXPECT_EQ(registryStringFromBytes(unterminated.data(), unterminated.size()), L"ab");
    // Each string brings its own terminator and one more closes the list: 4 + 4 + 1 units, 18
    // bytes. Null data of length zero reads as an empty list.
    std::vector<BYTE> multi = registryMultiStringBytes({L"one", L"two"});
    EXPECT_EQ(multi.size(), (4u + 4u + 1u) * 2u);
    EXPECT_EQ(registryMultiStringFromBytes(multi.data(), multi.size()), (std::vector<std::wstring>{L"one", L"two"}));
    EXPECT_TRUE(registryMultiStringFromBytes(nullptr, 0).empty());
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    // The outer backslashes here and the doubled one in the open below add no empty path parts, so
    // both paths lead to the same key.
    HKEY first = create(L"\\Software\\Tarnwick\\PanelKeeper\\Panels\\Velmora\\");
    set(first, L"CurrentVolume", REG_DWORD, dwordBytes(7));
    set(first, L"\u00c4rger", REG_DWORD, dwordBytes(1));

    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\\\tarnwick\\PANELKEEPER\\panels\\VELMORA", 0, KEY_READ,
                            &again),
              ERROR_SUCCESS);
    m_opened.push_back(again);
    set(again, L"CURRENTVOLUME", REG_DWORD, dwordBytes(9));
    set(again, L"\u00e4RGER", REG_DWORD, dwordBytes(2));

    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(first, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // Four writes leave two values, because the respelled names replaced the data of the existing
    // ones. The second pair shows that case folding reaches beyond ASCII.
    EXPECT_EQ(values, 2u);
    std::vector<std::wstring> names;
    for (DWORD index = 0; index < values; ++index) {
        wchar_t name[64];
        // The size goes in as the room in the buffer and comes back as the length without the
        // terminator, so it has to be set afresh for each index.
        DWORD size = 64;
        DWORD type;
        BYTE data[4];
        DWORD dataSize = 4;
        ASSERT_EQ(RegEnumValueW(first, index, name, &size, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
        names.emplace_back(name, size);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"CurrentVolume", L"\u00c4rger"}));

    DWORD type;
    std::vector<BYTE> data;
    ASSERT_EQ(query(first, L"currentvolume", type, data), ERROR_SUCCESS);
    // The 9 was written through the other handle, so both handles see one shared key.
    EXPECT_EQ(data, dwordBytes(9));

    // Create opens the existing key despite the different case, and its subkey is still listed
    // with the spelling it was first created with.
    HKEY panels = create(L"software\\TARNWICK\\panelkeeper\\Panels");
    wchar_t name[64];
    DWORD size = 64;
    ASSERT_EQ(RegEnumKeyExW(panels, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name, size), L"Velmora");
}

TEST_F(Registry, CreateOpensOrCreatesAndOpenNeedsAnExistingKey)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"ControlPanel\\Owner", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    DWORD disposition = 0;
    // This creates both missing levels, ControlPanel and Owner. The open of ControlPanel alone
    // further down relies on that.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"ControlPanel\\Owner", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // Closed by hand, because key receives the next handle and these handles are not in m_opened.
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"controlpanel\\OWNER", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    // The roots are separate: the key exists under HKEY_CURRENT_USER only.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"ControlPanel", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"ControlPanel", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // One character more than the 255 that Windows allows in a key name.
    std::wstring tooLong(256, L'k');
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, QueryReportsTypeSizeMissingValuesAndShortBuffers)
{
    HKEY key = create(L"System\\StorageManager\\Profiles\\SDMemory");
    // Twelve characters and a terminator in UTF-16, 26 bytes.
    std::vector<BYTE> folder = registryStringBytes(L"Storage Card");
    set(key, L"Folder", REG_SZ, folder);

    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"Folder", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, folder.size());

    // 25 bytes, one too few. The 0xAA filling shows that a short buffer is left untouched, with no
    // partial copy, while size still reports the 26 bytes needed.
    std::vector<BYTE> buffer(folder.size() - 1, 0xAA);
    size = static_cast<DWORD>(buffer.size());
    EXPECT_EQ(RegQueryValueExW(key, L"Folder", nullptr, &type, buffer.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, folder.size());
    EXPECT_EQ(buffer, std::vector<BYTE>(folder.size() - 1, 0xAA));

    buffer.assign(folder.size(), 0);
    size = static_cast<DWORD>(buffer.size());
    ASSERT_EQ(RegQueryValueExW(key, L"folder", nullptr, nullptr, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(buffer, folder);

    EXPECT_EQ(RegQueryValueExW(key, L"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A buffer without a size pointer is refused, since its length would be unknown; so is null
    // data with a length of 4 in the line after.
    EXPECT_EQ(RegQueryValueExW(key, L"Folder", nullptr, &type, buffer.data(), nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(key, L"Broken", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, EnumeratesInNameOrderUntilNoMoreItems)
{
    HKEY extensions = create(L"Media Type\\Extensions", HKEY_CLASSES_ROOT);
    // The names go in out of order and in mixed case. By plain character codes ".M4A" would come
    // first, so the expected list proves an order that ignores case.
    for (const wchar_t* name : {L".wma", L".M4A", L".aac"}) {
        HKEY sub = create(name, extensions);
        set(sub, L"Source Filter", REG_SZ, registryStringBytes(L"{938DE397-3467-4158-A4F6-1D08C58E8D36}"));
    }
    set(extensions, L"b", REG_DWORD, dwordBytes(2));
    set(extensions, L"A", REG_BINARY, {1, 2, 3});

    std::vector<std::wstring> keys;
    wchar_t name[8];
    for (DWORD index = 0;; ++index) {
        DWORD size = 8;
        LONG result = RegEnumKeyExW(extensions, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        keys.emplace_back(name, size);
    }
    EXPECT_EQ(keys, (std::vector<std::wstring>{L".aac", L".M4A", L".wma"}));

    DWORD size = 4;  // ".aac" needs 5 with its terminator
    EXPECT_EQ(RegEnumKeyExW(extensions, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    // On ERROR_MORE_DATA the size counts the terminator, while after success it is the length
    // without it: 5 here, 4 for the same name in the loop above.
    EXPECT_EQ(size, 5u);

    size = 8;
    DWORD type = 0;
    BYTE data[8];
    // "A" sorts before "b" although it was written later, so index 0 is the three-byte value, and
    // room for two bytes is too little.
    DWORD dataSize = 2;
    EXPECT_EQ(RegEnumValueW(extensions, 0, name, &size, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 3u);
    size = 8;
    dataSize = 8;
    ASSERT_EQ(RegEnumValueW(extensions, 1, name, &size, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name, size), L"b");
    EXPECT_EQ(type, REG_DWORD);
    size = 8;
    EXPECT_EQ(RegEnumValueW(extensions, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(extensions, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName,
                               &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    // The longest names are counted in characters without a terminator, the largest data in bytes:
    // the DWORD of "b" has 4, against 3 for "A".
    EXPECT_EQ(maxSubKey, 4u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 1u);
    EXPECT_EQ(maxData, 4u);
}

TEST_F(Registry, DeletesValuesAndWholeSubtrees)
{
    HKEY state = create(L"System\\State");
    HKEY phone = create(L"Phone", state);
    // Passes through the Phone key made just before, so phone and deep are handles into the same
    // subtree.
    HKEY deep = create(L"Phone\\Line\\One", state);
    HKEY battery = create(L"Battery", state);
    set(phone, L"Status", REG_DWORD, dwordBytes(0x10000));
    set(deep, L"Number", REG_SZ, registryStringBytes(L"555"));
    set(battery, L"Main", REG_DWORD, dwordBytes(2));

    EXPECT_EQ(RegDeleteValueW(battery, L"MAIN"), ERROR_SUCCESS);
    DWORD type;
    std::vector<BYTE> data;
    EXPECT_EQ(query(battery, L"Main", type, data), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(battery, L"Main"), ERROR_FILE_NOT_FOUND);

    // Phone still has subkeys; they go with it in one call.
    EXPECT_EQ(RegDeleteKeyW(state, L"PHONE"), ERROR_SUCCESS);
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExW(state, L"Phone\\Line", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(state, L"Phone", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    // A handle whose key was deleted differs from a closed one: it gives ERROR_KEY_DELETED, not
    // ERROR_INVALID_HANDLE. The handle deep shows the same for a key that went with its ancestor.
    EXPECT_EQ(query(phone, L"Status", type, data), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExW(deep, L"Number", 0, REG_DWORD, dwordBytes(1).data(), 4), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyW(state, L"Phone"), ERROR_FILE_NOT_FOUND);
    // A path of backslashes alone names no subkey, so it would mean the root itself, which is
    // refused.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"\\"), ERROR_INVALID_PARAMETER);

    // The sibling of the deleted key must survive.
    HKEY kept = nullptr;
    ASSERT_EQ(RegOpenKeyExW(state, L"Battery", 0, KEY_READ, &kept), ERROR_SUCCESS);
    RegCloseKey(kept);
    // A key of the same path made again is a new key; the old handle stays deleted.
    create(L"Phone", state);
    EXPECT_EQ(query(phone, L"Status", type, data), ERROR_KEY_DELETED);
}

TEST_F(Registry, HandlesAreCheckedAndNeverReused)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, L"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExW(reinterpret_cast<HKEY>(0x1234), L"x", 0, REG_DWORD, dwordBytes(1).data(), 4),
              ERROR_INVALID_HANDLE);
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &again), ERROR_SUCCESS);
    // The same key opened again gets another handle value, so a stale handle cannot come to mean a
    // newly opened key.
    EXPECT_NE(again, key);
    RegCloseKey(again);
    // Closing a predefined root succeeds but does not end it, as the flush that follows shows.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

}  // namespace
