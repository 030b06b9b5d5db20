/*
 * Builds the surroundings that the playback tests share and takes them down again. Tests copy
 * media onto the temporary device, open it through the engine and then pump, since window messages
 * and engine events are handled on the test's own thread. RecordingCallback keeps what arrives for
 * the test to count.
 */
#include "PlaybackFixture.h"

#include "music/playback/ZanEventWindow.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <platform/dshow.h>
#include <platform/registry.h>
#include <platform/window.h>
#include <thread>

int RecordingCallback::count(LONG code) const
{
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [code](const auto& event) { return event.first == code; }));
}

// The order matters: the engine builds its table of source filters from the registry, so the
// filters are registered, and prepare has run, before it is created.
PlaybackFixture::PlaybackFixture(void (*prepare)(velmora::test::TempDevice&))
{
    // One plugin registry for every test, primed by the "gst-registry" fixture.
    setenv("GST_REGISTRY", VELMORA_GST_REGISTRY, 1);
    std::filesystem::create_directories(m_device.root() / ".device");
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(velmora::test::runDeviceTool({ "audio", "fake" }), 0);
    EXPECT_EQ(ZanEventWindow::getInstance()->create(), S_OK);
    registerSourceFilters({ L".wav", L".m4a", L".mp4", L".mp3", L".wma" });
    if (prepare) prepare(m_device);
    EXPECT_EQ(MediaEngine::create(&m_engine), S_OK);
}

// Undoes the constructor in reverse: engine, event window, COM. The device is a member and so goes
// after this body, when the engine no longer needs it. The engine is null if its creation failed.
PlaybackFixture::~PlaybackFixture()
{
    if (m_engine) m_engine->destroy();
    ZanEventWindow::destroyInstance();
    CoUninitialize();
}

void PlaybackFixture::registerSourceFilters(const std::vector<std::wstring>& extensions)
{
    // A class id in braces takes 38 characters and a terminator, so 40 are enough.
    wchar_t classId[40] = {};
    StringFromGUID2(CLSID_MediaSourceFilter, classId, 40);
    for (const std::wstring& extension : extensions) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (L"Media Type\\Extensions\\" + extension).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::vector<BYTE> bytes = velmora::platform::registryStringBytes(classId);
        RegSetValueExW(key, L"Source Filter", 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }
}

// An empty second name keeps the first. Copying over an existing file is allowed, so a test may
// ask for the same file twice. Names are widened character by character, which suits plain ASCII
// names.
std::wstring PlaybackFixture::copyMedia(const std::string& name, const std::string& as)
{
    std::string target = as.empty() ? name : as;
    std::filesystem::path folder = m_device.root() / "My Documents" / "My Music";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(VELMORA_TEST_MEDIA_DIR) / name, folder / target,
                               std::filesystem::copy_options::overwrite_existing);
    return L"\\My Documents\\My Music\\" + std::wstring(target.begin(), target.end());
}

// The condition is tested after the pumping and before the time limit, so it is tested at least
// once and an event from the last round still counts. Gives false when the time runs out.
bool PlaybackFixture::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        MSG message {};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        m_engine->processEvents();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The condition is never met, so the whole time is spent pumping and the false result means
// nothing.
void PlaybackFixture::pumpFor(std::chrono::milliseconds time)
{
    pumpUntil([] { return false; }, time);
}

// An unexpected result is recorded but doesn't end the test, so callers check the pointer before
// they use it.
MediaPlayer* PlaybackFixture::open(const std::wstring& path, RecordingCallback& callback, HRESULT expected)
{
    MediaPlayer* player = nullptr;
    EXPECT_EQ(m_engine->openFile(&callback, path, &player), expected);
    return player;
}

LONGLONG positionOf(MediaPlayer* player)
{
    LONGLONG position = -1;
    EXPECT_EQ(player->getPosition(&position), S_OK);
    return position;
}
