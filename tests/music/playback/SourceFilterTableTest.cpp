// The engine's table of source filters, built from the registry.
#include "music/playback/MediaEngine.h"
#include "music/playback/ZanEventWindow.h"

#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <platform/dshow.h>
#include <platform/registry.h>

namespace {

// Checks how the engine gathers its table from extension to source filter out of two registry
// keys, the platform's and the maker's, and which extensions go to the control player. A test
// writes its entries with registerFilter first and then calls build, because the table is made
// from what the registry holds. This made-up class id differs from the platform filter's, so a
// table entry shows which key it came from.
constexpr GUID kOtherFilter = { 0x11111111, 0x2222, 0x3333, { 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55 } };

// Takes the value as text, not as a GUID, so that a test can also store something that isn't a
// class id.
void registerFilter(HKEY root, const std::wstring& key, const std::wstring& value)
{
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr), ERROR_SUCCESS);
    std::vector<BYTE> bytes = velmora::platform::registryStringBytes(value);
    RegSetValueExW(made, L"Source Filter", 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(made);
}

std::wstring text(const GUID& guid)
{
    wchar_t buffer[40] = {};
    StringFromGUID2(guid, buffer, 40);
    return buffer;
}

const std::wstring kPlatformKey = L"Media Type\\Extensions\\";
const std::wstring kMakerKey = L"Software\\Tarnwick\\DirectShow\\Extensions\\";

struct TableTest : ::testing::Test {
    TableTest() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    // The engine goes first, while the event window and COM are still there. It is null when a
    // test never called build.
    ~TableTest() override
    {
        if (engine) engine->destroy();
        ZanEventWindow::destroyInstance();
        CoUninitialize();
    }
    // The engine is kept for the destructor to destroy. Call it once in a test: a second call
    // would overwrite the pointer to the first engine.
    MediaEngine* build()
    {
        EXPECT_EQ(MediaEngine::create(&engine), S_OK);
        return engine;
    }
    velmora::test::TempDevice device;
    MediaEngine* engine = nullptr;
};

// .m4a stands under both keys and keeps the platform's filter. .m4b stands under neither, so it
// takes the filter that .m4a ended up with. .wav shows that the maker's key counts where the
// platform's has no entry, and the malformed .bad is left out without failing the creation.
TEST_F(TableTest, ThePlatformKeyWinsAndM4bFollowsM4aOnlyWithoutItsOwnEntry)
{
    registerFilter(HKEY_CLASSES_ROOT, kPlatformKey + L".m4a", text(CLSID_MediaSourceFilter));
    registerFilter(HKEY_LOCAL_MACHINE, kMakerKey + L".m4a", text(kOtherFilter));
    registerFilter(HKEY_LOCAL_MACHINE, kMakerKey + L".wav", text(kOtherFilter));
    registerFilter(HKEY_LOCAL_MACHINE, kMakerKey + L".AMR", text(kOtherFilter));
    registerFilter(HKEY_LOCAL_MACHINE, kMakerKey + L".bad", L"not a class id");
    const auto& table = build()->sourceFilters();
    EXPECT_EQ(table.at(L".m4a"), CLSID_MediaSourceFilter);
    EXPECT_EQ(table.at(L".m4b"), CLSID_MediaSourceFilter);
    EXPECT_EQ(table.at(L".wav"), kOtherFilter);
    EXPECT_EQ(table.count(L".AMR"), 1u) << "spelt as the registry spells it";
    EXPECT_EQ(table.count(L".amr"), 0u);
    EXPECT_EQ(table.count(L".bad"), 0u);
}

// The entry is under the maker's key, which loses to the platform's for the same extension, yet it
// still comes before the filter borrowed from .m4a.
TEST_F(TableTest, AnM4bEntryOfItsOwnIsKept)
{
    registerFilter(HKEY_CLASSES_ROOT, kPlatformKey + L".m4a", text(CLSID_MediaSourceFilter));
    registerFilter(HKEY_LOCAL_MACHINE, kMakerKey + L".m4b", text(kOtherFilter));
    EXPECT_EQ(build()->sourceFilters().at(L".m4b"), kOtherFilter);
}

TEST_F(TableTest, TheInitSeedCoversEveryPlayedExtensionUnderBothKeys)
{
    // The tool writes the device's registry, so it must run before build reads it.
    ASSERT_EQ(velmora::test::runDeviceTool({ "init" }), 0);
    const auto& table = build()->sourceFilters();
    for (const wchar_t* extension : { L".3g2", L".3gp", L".aac", L".amr", L".asf", L".m4a", L".m4b", L".m4v", L".mp3",
                                      L".mp3d", L".mp4", L".wav", L".wave", L".wma", L".wmv" }) {
        // Checked first because at throws for a missing key, which would end the test without
        // naming the extension.
        ASSERT_EQ(table.count(extension), 1u) << extension;
        EXPECT_EQ(table.at(extension), CLSID_MediaSourceFilter);
    }
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(engine->createSourceFilter(L".wav", &filter), S_OK);
    // createSourceFilter hands over a reference, which the caller releases.
    filter->Release();
    EXPECT_EQ(engine->createSourceFilter(L".xyz", &filter), E_NOINTERFACE);
}

// The comparison is exact: .MP3 differs in case and .mp3x merely begins with a listed extension,
// so neither gets the control player.
TEST(MediaEngineRules, OnlyWmaMp3AndMp3dUseTheControlPlayer)
{
    for (const wchar_t* extension : { L".wma", L".mp3", L".mp3d" }) EXPECT_TRUE(MediaEngine::usesControlPlayer(extension));
    for (const wchar_t* extension : { L".wav", L".m4a", L".MP3", L".mp3x", L".wmv" })
        EXPECT_FALSE(MediaEngine::usesControlPlayer(extension)) << extension;
}

} // namespace
