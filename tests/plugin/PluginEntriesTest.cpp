// The plug-in loaded into the test process, as the panel host loads it.
#include "PanelHostProcess.h"
#include "framework/host/KeyMarker.h"
#include "framework/host/PanelInfo.h"
#include "platform/kernel.h"
#include "platform/window.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

using velmora::test::buildProgram;
using velmora::test::runProgram;

// The same path loads the library and goes into the panel info handed to the create entry.
const wchar_t* const kPluginPath = L"\\Program Files\\Velmora\\KivoPanel.dll";

// Creating a named mutex succeeds whether or not the name is taken, so the last error tells the
// two cases apart. The probe's own handle is closed before returning; left open, it would keep the
// name alive and make the next call answer true.
bool panelMutexExists()
{
    // Cleared first, so that an error left by an earlier call cannot be read as the answer.
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"ZURIZEZAZEDEVUDURO");
    // Read before CloseHandle, which may change the last error.
    DWORD error = GetLastError();
    CloseHandle(mutex);
    return error == ERROR_ALREADY_EXISTS;
}

// Gives each test its own device and its own load of the plug-in. The device is a member, so it
// exists before SetUp and outlasts the unloading in TearDown.
class PluginEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(velmora::test::initDevice());
        m_plugin = LoadLibraryW(kPluginPath);
        ASSERT_NE(m_plugin, nullptr) << GetLastError();
        setPanelInfoPath(m_info, kPluginPath);
    }
    void TearDown() override
    {
        // Null when the load failed, since TearDown runs even then, or when a test has already
        // unloaded the library itself.
        if (m_plugin != nullptr) FreeLibrary(m_plugin);
    }

    // Looks an entry up by ordinal. The caller supplies the signature and nothing checks it; a
    // missing ordinal gives null, which must not be called.
    template <typename Entry> Entry entry(int ordinal)
    {
        return reinterpret_cast<Entry>(GetProcAddressW(m_plugin, MAKEINTRESOURCEW(ordinal)));
    }
    HWND create() { return entry<HWND (*)(const PanelInfo*)>(240)(&m_info); }
    HRESULT destroy() { return entry<HRESULT (*)()>(242)(); }

    velmora::test::TempDevice m_device;
    HMODULE m_plugin = nullptr;
    PanelInfo m_info {};
};

TEST_F(PluginEntriesTest, TheOtherEntriesGiveTheirFixedAnswers)
{
    EXPECT_EQ(entry<HRESULT (*)()>(241)(), S_OK);
    EXPECT_EQ(entry<HRESULT (*)()>(243)(), E_NOTIMPL);
    auto ordinal244 = entry<HRESULT (*)(DWORD*)>(244);
    DWORD value = 0;
    EXPECT_EQ(ordinal244(&value), S_OK);
    EXPECT_EQ(value, 100u);
    EXPECT_EQ(ordinal244(nullptr), E_POINTER);
    // The neighbours on both sides of 240 to 244, so the table must have neither a start too low
    // nor an end too high.
    for (int missing : { 239, 245 })
        EXPECT_EQ(GetProcAddressW(m_plugin, MAKEINTRESOURCEW(missing)), nullptr);
}

TEST_F(PluginEntriesTest, APanelDestroyedCanBeCreatedAgainInTheSameLoad)
{
    HWND first = create();
    ASSERT_NE(first, nullptr);
    wchar_t className[32] = {};
    GetClassNameW(first, className, 32);
    EXPECT_STREQ(className, L"launcherWindow");
    EXPECT_FALSE(IsWindowVisible(first));

    EXPECT_EQ(destroy(), S_OK);
    EXPECT_FALSE(IsWindow(first));

    HWND second = create();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(IsWindow(second));
    EXPECT_NE(second, first);
    EXPECT_EQ(create(), second) << "a second create while the panel exists keeps the window it has";

    // Unloading takes the window with it: its procedure is about to go.
    FreeLibrary(m_plugin);
    // Stops TearDown from freeing the library a second time.
    m_plugin = nullptr;
    EXPECT_FALSE(IsWindow(second));
}

TEST_F(PluginEntriesTest, ThePanelMutexExistsExactlyWhileThePlugInIsLoaded)
{
    EXPECT_TRUE(panelMutexExists());
    // The second load adds a reference and the free takes it back, so the load from SetUp is still
    // in place.
    HMODULE again = LoadLibraryW(kPluginPath);
    FreeLibrary(again);
    EXPECT_TRUE(panelMutexExists()) << "one load still holds it";
    FreeLibrary(m_plugin);
    m_plugin = nullptr;
    EXPECT_FALSE(panelMutexExists());
}

TEST_F(PluginEntriesTest, ExportsOnlyDllMainAndTheOrdinalTable)
{
    EXPECT_EQ(GetProcAddress(m_plugin, "PanelCreate"), nullptr);
    std::string symbols;
    ASSERT_EQ(runProgram({ "/usr/bin/nm", "-D", "--defined-only", buildProgram("KivoPanel.so") }, &symbols), 0);
    std::set<std::string> names;
    std::istringstream lines(symbols);
    // A line of nm ends in the symbol's name, as in "address T DllMain", so the text after the
    // last space is kept. Without a space, npos + 1 wraps to 0 and the whole line is kept.
    for (std::string line; std::getline(lines, line);)
        names.insert(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(names, (std::set<std::string> { "DllMain", "velmora_ordinal_exports" }))
        << "the plug-in neither exports nor replaces the allocation operators";
}

// The stuck main window belongs to the host's own process, which the plug-in never ends. The close wait takes
// its full 10 s.
TEST(PluginStuckMainWindowTest, TheHostHearsTheKeyMarkerAndNothingIsStarted)
{
    velmora::test::TempDevice device;
    ASSERT_TRUE(velmora::test::initDevice());
    std::string output;
    ASSERT_EQ(runProgram({ buildProgram("plugin-stuck-host"), "keeper" }, &output), 0) << output;
    // The main window also hears what the launcher window got while it was made; only these lines matter here.
    std::vector<std::string> seen;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // The space after 16 matters: without it, message 160 would match too.
        if (line.starts_with("main 16 ") || line.starts_with("keeper ")) seen.push_back(line);
    }
    std::string marker = std::to_string(kKeyMarkerVirtualKey) + " " + std::to_string(kKeyMarkerValue);
    // 16 is WM_CLOSE, 256 is WM_KEYDOWN and 257 is WM_KEYUP; both key messages carry the same
    // marker key and value.
    EXPECT_EQ(seen, (std::vector<std::string> { "main 16 0 0", "keeper 256 " + marker, "keeper 257 " + marker }));
    EXPECT_FALSE(velmora::test::mainProgramProcessId()) << "no main program was started";
}

TEST(PluginStuckMainWindowTest, WithoutTheKeeperWindowTheHostProcessEnds)
{
    velmora::test::TempDevice device;
    ASSERT_TRUE(velmora::test::initDevice());
    std::string output;
    // The host itself returns 1 when its setup fails and 0 after printing, so 255 shows that it
    // was ended from elsewhere.
    EXPECT_EQ(runProgram({ buildProgram("plugin-stuck-host") }, &output), 255) << output;
    EXPECT_EQ(output, "");
}

} // namespace
