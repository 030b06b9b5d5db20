// The settings store over the real hive of a throw-away device.
#include "services/device/KivoSettings.h"

#include "support/TempDevice.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <platform/registry.h>
#include <platform/utf.h>
#include <string>
#include <vector>

// Tests the settings store against the registry hive behind it. The tests put values in and read
// them back with registry calls of their own, or through the device tool in another process, so a
// wrong value in the store can't pass by agreeing with itself. The store is a single instance that
// loads its values when it is made: a test stores what it wants loaded before the first
// instance(), or restarts the store. Each test has a device of its own, and the instance is
// destroyed before that device goes.
void PrintTo(const NavigatorEntry& entry, std::ostream* out)
{
    *out << "{" << entry.id << ", " << velmora::platform::toUtf8(entry.name) << ", "
         << velmora::platform::toUtf8(entry.path) << "}";
}

namespace {

const wchar_t* const Key = KivoSettings::RegistryKey;

struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Every value of the settings key, read past the store.
std::map<std::wstring, StoredValue> storedValues()
{
    std::map<std::wstring, StoredValue> values;
    HKEY key = nullptr;
    // A missing key gives an empty map, the same as a key without values.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Key, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // Set again in every round, because the call takes the buffer's capacity here and replaces
        // it with the length of the name; dataSize below works the same way.
        DWORD nameSize = 256;
        StoredValue value;
        value.data.resize(65536);
        DWORD dataSize = static_cast<DWORD>(value.data.size());
        // The loop ends at the first failure of any kind, normally the end of the values. A name
        // must stay below 256 characters and its data within 65536 bytes to be listed.
        if (RegEnumValueW(key, index, name, &nameSize, nullptr, &value.type, value.data.data(), &dataSize)
            != ERROR_SUCCESS)
            break;
        value.data.resize(dataSize);
        values[name] = value;
    }
    RegCloseKey(key);
    return values;
}

// Creates the key if it is missing, so a test can store values before the program's first start. A
// failed assertion leaves this helper and not the calling test.
void store(HKEY root, const wchar_t* subKey, const wchar_t* name, DWORD type, const std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

// The bytes go in lowest first, as REG_DWORD holds them: 300, which is 0x12C, becomes 2C 01 00 00.
void storeDword(const wchar_t* name, DWORD value)
{
    store(HKEY_LOCAL_MACHINE, Key, name, REG_DWORD,
        { BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24) });
}

void storeString(const wchar_t* name, const std::wstring& text)
{
    store(HKEY_LOCAL_MACHINE, Key, name, REG_SZ, velmora::platform::registryStringBytes(text));
}

// wchar_t has four bytes on Linux while registry text is UTF-16, so the text can't be copied as it
// lies. No terminator is added here; the folder root cases rely on that.
std::vector<BYTE> utf16(const std::wstring& text)
{
    std::string bytes = velmora::platform::toUtf16Le(text);
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

class KivoSettingsTest : public testing::Test {
protected:
    // Runs before the members are destroyed. Destroying the store writes the volume once more, so
    // the device must still be there.
    void TearDown() override { KivoSettings::destroy(); }

    // A new start of the program: the store loads again from the hive.
    KivoSettings* restart()
    {
        KivoSettings::destroy();
        return KivoSettings::instance();
    }

    velmora::test::TempDevice m_device;
};

// The tests compare the ids right after a setter returns, without waiting, so the callbacks have
// to come within the setter's call.
class RecordingListener : public IKivoSettingsListener {
public:
    void onSettingChanged(int id) override { m_ids.push_back(id); }
    std::vector<int> m_ids;
};

} // namespace

TEST_F(KivoSettingsTest, FirstStartHoldsTheDefaultsAndWritesOnlyTheTuningValues)
{
    KivoSettings* settings = KivoSettings::instance();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(KivoSettings::instance(), settings);

    // The complete set: the size check below also fails if any other value is written, such as the
    // volume, which has a default of 7 but no stored value yet.
    const std::map<std::wstring, DWORD> written = {
        { L"MaxHDOP", 6 },
        { L"DeadzoneInMeters", 6 },
        { L"StartSpeedKmh", 20 },
        { L"StartTimeoutMs", 1000 },
        { L"StopSpeedKmh", 5 },
        { L"StopTimeoutMs", 300000 },
        { L"AutoTrack", 0 },
        { L"NightPanel", 0 },
        { L"DistanceUnits", 0 },
    };
    std::map<std::wstring, StoredValue> values = storedValues();
    EXPECT_EQ(values.size(), written.size());
    for (const auto& [name, number] : written) {
        ASSERT_EQ(values.count(name), 1u) << name;
        EXPECT_EQ(values[name].type, REG_DWORD) << name;
        ASSERT_EQ(values[name].data.size(), 4u) << name;
        DWORD stored = 0;
        // Copied out because a byte buffer must not be read through a DWORD pointer; the low byte
        // comes first on both sides.
        std::memcpy(&stored, values[name].data.data(), 4);
        EXPECT_EQ(stored, number) << name;
    }

    EXPECT_EQ(settings->getCurrentVolume(), 7u);
    EXPECT_EQ(settings->getCurrentTrack(), L"");
    // No navigator is an entry with id 0 and the text "0" for both name and path, not empty texts.
    EXPECT_EQ(settings->getDefaultNavigator(), (NavigatorEntry { 0, L"0", L"0" }));
    EXPECT_TRUE(settings->getNavigators().empty());
    EXPECT_FLOAT_EQ(settings->getMaxHdop(), 6.0f);
    // Stored in metres, returned in kilometres: 6 becomes 0.006.
    EXPECT_DOUBLE_EQ(settings->getDeadzoneKm(), 0.006);
    EXPECT_EQ(settings->getStartSpeedKmh(), 20);
    EXPECT_EQ(settings->getStartTimeoutMs(), 1000);
    EXPECT_EQ(settings->getStopSpeedKmh(), 5);
    EXPECT_EQ(settings->getStopTimeoutMs(), 300000);
    EXPECT_FALSE(settings->getAutoTrack());
    EXPECT_FALSE(settings->getNightPanel());
    EXPECT_EQ(settings->getDistanceUnits(), 0);
    EXPECT_TRUE(settings->getFolderRoots().empty());
    EXPECT_EQ(settings->getEmail(false), L"");
}

TEST_F(KivoSettingsTest, StoredValuesAreReadWithTheirConversions)
{
    // 424 characters, well over MAX_PATH, so a path buffer of the usual size would cut it.
    std::wstring longTrack = L"\\Storage Card\\" + std::wstring(400, L'x') + L"\\Gr\u00FC\u00DFe.mp3";
    storeDword(L"DeadzoneInMeters", 25);
    storeDword(L"MaxHDOP", 3);
    // Any number but 0 counts as on, so 7 reads as true, whereas DistanceUnits below gives back
    // its 5 unchanged.
    storeDword(L"AutoTrack", 7);
    storeDword(L"NightPanel", 1);
    storeDword(L"DistanceUnits", 5);
    // Read as a signed number, so all bits set give -1.
    storeDword(L"StartSpeedKmh", 0xFFFFFFFF);
    storeDword(L"StopTimeoutMs", 60000);
    // Above the 14 that the setter accepts, yet taken as it is: loading does not apply the
    // setter's limit.
    storeDword(L"CurrentVolume", 20);
    storeString(L"CurrentTrack", longTrack);
    storeString(L"Email", L"me@example.com");
    store(HKEY_LOCAL_MACHINE, Key, L"PlayFromFolderRoot", REG_MULTI_SZ,
        velmora::platform::registryMultiStringBytes({ L"\\Storage Card\\Music", L"\\My Documents\\Old" }));

    KivoSettings* settings = KivoSettings::instance();
    EXPECT_DOUBLE_EQ(settings->getDeadzoneKm(), 0.025);
    EXPECT_FLOAT_EQ(settings->getMaxHdop(), 3.0f);
    EXPECT_TRUE(settings->getAutoTrack());
    EXPECT_TRUE(settings->getNightPanel());
    EXPECT_EQ(settings->getDistanceUnits(), 5);
    EXPECT_EQ(settings->getStartSpeedKmh(), -1);
    EXPECT_EQ(settings->getStopTimeoutMs(), 60000);
    EXPECT_EQ(settings->getCurrentVolume(), 20u);
    EXPECT_EQ(settings->getCurrentTrack(), longTrack);
    EXPECT_EQ(settings->getEmail(false), L"me@example.com");
    EXPECT_EQ(
        settings->getFolderRoots(), (std::vector<std::wstring> { L"\\Storage Card\\Music", L"\\My Documents\\Old" }));
    // Present values are not written again.
    EXPECT_EQ(storedValues()[L"DeadzoneInMeters"].data, (std::vector<BYTE> { 25, 0, 0, 0 }));
}

TEST_F(KivoSettingsTest, FolderRootsComeOnlyFromTheCharactersStored)
{
    // The lengths passed to the texts are needed, because a literal alone would end at its first
    // null character. The odd case has five bytes: two whole characters make "\A", and the single
    // byte left over is dropped.
    const struct {
        const char* what;
        std::vector<BYTE> data;
        std::vector<std::wstring> roots;
    } cases[] = {
        { "without any terminator", utf16(std::wstring(L"\\A\0\\B", 5)), { L"\\A", L"\\B" } },
        { "with one terminator", utf16(std::wstring(L"\\A\0", 3)), { L"\\A" } },
        { "an empty text ends the list", utf16(std::wstring(L"\\A\0\0\\B\0\0", 8)), { L"\\A" } },
        { "empty", {}, {} },
        { "only terminators", utf16(std::wstring(L"\0\0", 2)), {} },
        { "an odd last byte", { '\\', 0, 'A', 0, 'B' }, { L"\\A" } },
        { "longer than the old buffer", utf16(std::wstring(6000, L'm')), { std::wstring(6000, L'm') } },
    };
    for (const auto& entry : cases) {
        store(HKEY_LOCAL_MACHINE, Key, L"PlayFromFolderRoot", REG_MULTI_SZ, entry.data);
        // The roots are loaded when the store is made, so the instance of the round before would
        // still return its own list.
        EXPECT_EQ(restart()->getFolderRoots(), entry.roots) << entry.what;
    }
}

TEST_F(KivoSettingsTest, SettersWriteAtOnceForOtherProcessesToRead)
{
    KivoSettings* settings = KivoSettings::instance();
    settings->setCurrentVolume(14);
    settings->setCurrentTrack(L"\\My Documents\\My Music\\Gr\u00FC\u00DFe.mp3");
    settings->setEmail(L"driver@example.org");
    // Only the id goes to the registry; the expected values below hold "2" and neither name nor
    // path.
    settings->setDefaultNavigator({ 2, L"Google Maps", L"\\Program Files\\GoogleMaps\\GoogleMaps.exe" });
    settings->setNightPanel(true);
    settings->setAutoTrack(true);
    settings->setDistanceUnits(1);

    // The tool prints UTF-8, so the two special letters are written as their bytes. The literal is
    // split before "e.mp3" because the "e" would otherwise be read as another hex digit of \x9F.
    const std::pair<const char*, const char*> expected[] = {
        { "CurrentVolume", "14" },
        { "CurrentTrack",
            "\\My Documents\\My Music\\Gr\xC3\xBC\xC3\x9F"
            "e.mp3" },
        { "Email", "driver@example.org" },
        { "DefaultNavigator", "2" },
        { "NightPanel", "1" },
        { "AutoTrack", "1" },
        { "DistanceUnits", "1" },
    };
    for (const auto& [name, text] : expected) {
        std::string out;
        // Another process reads the hive while the store is still alive, so a value held back
        // until the end would be missing here.
        EXPECT_EQ(velmora::test::runDeviceTool(
                      { "reg", "get", "HKLM", "Software\\Tarnwick\\PanelKeeper\\Panels\\Velmora", name }, &out),
            0)
            << name;
        EXPECT_EQ(out, std::string(text) + "\n") << name;
    }
    // The entry is kept whole in memory, although no such program exists on this device.
    EXPECT_EQ(settings->getDefaultNavigator().name, L"Google Maps");
    EXPECT_EQ(settings->getEmail(true), L"driver@example.org");
}

TEST_F(KivoSettingsTest, VolumeAbove14KeepsTheLevelAndIsWrittenAgainAndAtTheEnd)
{
    KivoSettings* settings = KivoSettings::instance();
    EXPECT_EQ(storedValues().count(L"CurrentVolume"), 0u);
    // One above the limit: the level stays at the default 7, but the call still writes, so 7 now
    // appears in the registry.
    settings->setCurrentVolume(15);
    EXPECT_EQ(settings->getCurrentVolume(), 7u);
    EXPECT_EQ(storedValues()[L"CurrentVolume"].data, (std::vector<BYTE> { 7, 0, 0, 0 }));
    settings->setCurrentVolume(14);
    EXPECT_EQ(settings->getCurrentVolume(), 14u);
    EXPECT_EQ(storedValues()[L"CurrentVolume"].data, (std::vector<BYTE> { 14, 0, 0, 0 }));

    settings->setCurrentVolume(3);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Key, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // Removed behind the store's back. If 3 is there afterwards, it was written by destroy() and
    // is not left over from the setter.
    RegDeleteValueW(key, L"CurrentVolume");
    RegCloseKey(key);
    KivoSettings::destroy();
    EXPECT_EQ(storedValues()[L"CurrentVolume"].data, (std::vector<BYTE> { 3, 0, 0, 0 }));
    EXPECT_EQ(KivoSettings::instance()->getCurrentVolume(), 3u);
}

TEST_F(KivoSettingsTest, ListenersHearAutoTrackingAndUnitsOnce)
{
    KivoSettings* settings = KivoSettings::instance();
    RecordingListener first;
    RecordingListener second;
    // The double and the null entry must have no effect: the lists below hold each id once.
    settings->addListener(&first);
    settings->addListener(&first);
    settings->addListener(nullptr);
    settings->addListener(&second);

    // Of these four changes two are told, auto tracking as 2 and the units as 3; the night panel
    // and the volume tell nothing.
    settings->setAutoTrack(true);
    settings->setNightPanel(true);
    settings->setCurrentVolume(3);
    settings->setDistanceUnits(1);
    EXPECT_EQ(first.m_ids, (std::vector<int> { 2, 3 }));
    EXPECT_EQ(second.m_ids, (std::vector<int> { 2, 3 }));

    settings->removeListener(&first);
    settings->removeListener(nullptr);
    // The removed listener keeps its two ids, while the other gets a third, so switching off is
    // told with the same id as switching on.
    settings->setAutoTrack(false);
    EXPECT_EQ(first.m_ids, (std::vector<int> { 2, 3 }));
    EXPECT_EQ(second.m_ids, (std::vector<int> { 2, 3, 2 }));
}

TEST_F(KivoSettingsTest, AListenerRemovedWhileOthersAreToldIsNotTold)
{
    struct Remover : IKivoSettingsListener {
        // Changes the list of listeners from within a callback, while the store is still going
        // through it.
        void onSettingChanged(int) override { KivoSettings::instance()->removeListener(m_other); }
        IKivoSettingsListener* m_other = nullptr;
    } remover;
    RecordingListener removed;
    remover.m_other = &removed;
    KivoSettings* settings = KivoSettings::instance();
    // The order matters: the remover has to be told first, so that the other is taken out before
    // its turn.
    settings->addListener(&remover);
    settings->addListener(&removed);
    settings->setDistanceUnits(1);
    EXPECT_TRUE(removed.m_ids.empty());
}

TEST_F(KivoSettingsTest, OwnerAddressIsTheFallbackOnlyWhenAsked)
{
    KivoSettings* settings = KivoSettings::instance();
    EXPECT_EQ(settings->getEmail(true), L"");
    // Stored after the instance was made and still found, so the owner's address is looked up at
    // the call and not at the start.
    store(HKEY_CURRENT_USER, L"ControlPanel\\Owner", L"E-mail", REG_SZ,
        velmora::platform::registryStringBytes(L"owner@example.com"));
    EXPECT_EQ(settings->getEmail(true), L"owner@example.com");
    EXPECT_EQ(settings->getEmail(false), L"");
    // An address of the store's own goes before the owner's, even when the fallback is allowed.
    settings->setEmail(L"me@example.com");
    EXPECT_EQ(settings->getEmail(true), L"me@example.com");
}

namespace {

struct NavigatorCase {
    const char* what;
    bool wayfinder;
    bool googleMaps;
    // -1: no stored value.
    int storedDefault;
    std::vector<int> table;
    // With nothing stored, or 0, the first installed program is the default: both installed and 0
    // stored give 1. Any other stored id must be installed, or there is no default: 2 stored with
    // only Wayfinder there gives 0, not 1.
    int defaultId;
};

void PrintTo(const NavigatorCase& navigatorCase, std::ostream* out)
{
    *out << navigatorCase.what;
}

// The fixture is already a testing::Test, so the parameter comes through the interface class and
// not through TestWithParam, which would bring in a second Test base.
class Navigators : public KivoSettingsTest, public testing::WithParamInterface<NavigatorCase> { };

const NavigatorEntry s_wayfinder { 1, L"Wayfinder", L"\\Wayfinder\\Wayfinder.exe" };
const NavigatorEntry s_googleMaps { 2, L"Google Maps", L"\\Program Files\\GoogleMaps\\GoogleMaps.exe" };
const NavigatorEntry s_none { 0, L"0", L"0" };

// Any id other than 1 and 2 gives the entry for no navigator.
const NavigatorEntry& entryOf(int id)
{
    return id == 1 ? s_wayfinder : id == 2 ? s_googleMaps : s_none;
}

// clang-format off
const NavigatorCase s_navigatorCases[] = {
    { "nothing installed",              false, false, -1, {},     0 },
    { "nothing installed, stored 1",    false, false, 1,  {},     0 },
    { "Wayfinder, nothing stored",      true,  false, -1, {1},    1 },
    { "Google Maps, stored 0",          false, true,  0,  {2},    2 },
    { "both, stored 0",                 true,  true,  0,  {1, 2}, 1 },
    { "both, stored 2",                 true,  true,  2,  {1, 2}, 2 },
    { "only Wayfinder, stored 2",       true,  false, 2,  {1},    0 },
    { "both, stored an unknown id",     true,  true,  7,  {1, 2}, 0 },
};
// clang-format on

} // namespace

TEST_P(Navigators, AreOfferedOnlyWhenTheirProgramExists)
{
    const NavigatorCase& navigatorCase = GetParam();
    // Wayfinder as a Linux program (no ".exe", found by the program-name rule), Google Maps by its exact name.
    std::filesystem::create_directories(m_device.root() / "Program Files");
    // Written without ".exe", while the entry expected for it keeps the ".exe" path.
    if (navigatorCase.wayfinder) m_device.write("Wayfinder/Wayfinder", "#!/bin/sh\n");
    if (navigatorCase.googleMaps) m_device.write("Program Files/GoogleMaps/GoogleMaps.exe", "program");
    // -1 leaves the value out altogether, which is a different start from a stored 0.
    if (navigatorCase.storedDefault >= 0) storeDword(L"DefaultNavigator", DWORD(navigatorCase.storedDefault));

    // The programs and the stored id have to be in place by now, before the store is made.
    KivoSettings* settings = KivoSettings::instance();
    std::vector<NavigatorEntry> expected;
    for (int id : navigatorCase.table)
        expected.push_back(entryOf(id));
    EXPECT_EQ(settings->getNavigators(), expected) << navigatorCase.what;
    EXPECT_EQ(settings->getDefaultNavigator(), entryOf(navigatorCase.defaultId)) << navigatorCase.what;
    // The stored default is only read.
    EXPECT_EQ(storedValues().count(L"DefaultNavigator"), navigatorCase.storedDefault >= 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Navigators, testing::ValuesIn(s_navigatorCases));
