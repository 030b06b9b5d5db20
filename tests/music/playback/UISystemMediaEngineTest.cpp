// The media engine in its place in the UI system: made on the first request through the program's creator, its
// events run by every UI frame, ended with the system.
#include "HostTestSupport.h"
#include "framework/host/HostMessages.h"
#include "framework/host/MainWindowHost.h"
#include "framework/host/PanelInfo.h"
#include "framework/host/UISystem.h"
#include "music/playback/MediaEngine.h"
#include "music/playback/ZanEventWindow.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Plays the last moments of a track inside a running UI system and checks that its frames alone
// bring the end to the listener. The application's init fetches the engine and starts the track on
// the UI thread, while the test thread pumps the main window's messages. Results pass between them
// in atomics, and the test waits in turn for the start, the end of the track and the shutdown.
class EndListener : public IZanMediaNotifyCallback {
public:
    void onMediaEvent(LONG code, LONG_PTR) override
    {
        if (code == TrackEnded) {
            // Stored before the count goes up, so a test that sees an end also sees the thread
            // that reported it.
            thread = GetCurrentThreadId();
            ++ends;
        }
    }
    std::atomic<int> ends { 0 };
    std::atomic<DWORD> thread { 0 };
};

// Opens a track near its end on the UI thread and plays it.
class PlayingApplication : public IZanApplication {
public:
    void init() override
    {
        uiThread = GetCurrentThreadId();
        MediaEngine* engine = UISystem::instance()->getMediaEngine();
        // Two requests in a row must give the same engine, not create another.
        sameEngine = engine && engine == UISystem::instance()->getMediaEngine();
        MediaPlayer* player = nullptr;
        // Success isn't enough: openFile can answer S_OK with a null player, as it does for a path
        // without a dot.
        if (engine && SUCCEEDED(engine->openFile(&listener, L"\\My Documents\\tone.wav", &player)) && player) {
            LONGLONG duration = 0;
            player->getDuration(&duration);
            // 3000000 units of 100 ns leave 0.3 s to play.
            player->setPosition(duration - 3000000);
            player->play();
        }
        // Set last, and also when the open failed, so the test's wait ends either way and
        // sameEngine is already written.
        initialised = true;
    }
    void shutdown() override { }
    void destroy() override { destroyed = true; }
    void setActive(bool) override { }
    void flashOverlay(DWORD, DWORD, DWORD) override { }

    EndListener listener;
    std::atomic<DWORD> uiThread { 0 };
    std::atomic<bool> sameEngine { false };
    std::atomic<bool> initialised { false };
    std::atomic<bool> destroyed { false };
};

TEST(UISystemMediaEngine, FramesReportTheEndOfTheTrackOnTheUiThread)
{
    setenv("GST_REGISTRY", VELMORA_GST_REGISTRY, 1);
    velmora::test::ProgramDevice device;
    std::filesystem::create_directories(device.root() / "My Documents");
    std::filesystem::copy_file(std::filesystem::path(VELMORA_TEST_MEDIA_DIR) / "tone.wav",
                               device.root() / "My Documents" / "tone.wav");
    // Fills in the source filters that the engine reads from the registry when it is created.
    ASSERT_EQ(velmora::test::runDeviceTool({ "init" }), 0);
    ASSERT_EQ(velmora::test::runDeviceTool({ "audio", "fake" }), 0);

    MainWindowHost& host = *MainWindowHost::instance();
    ASSERT_EQ(host.registerClasses(nullptr, L"MediaEngineMain", L"MediaEngineSecond"), S_OK);
    PanelInfo panel {};
    setPanelInfoPath(panel, velmora::test::kProgramFolder + L"Velmora.dll");
    HWND window = host.createWindow(nullptr, &panel, L"MediaEngineMain");
    ASSERT_NE(window, nullptr);
    // A window belongs to the thread that creates it, so this one gets its messages while the test
    // thread pumps.
    ASSERT_EQ(ZanEventWindow::getInstance()->create(), S_OK);
    // Must be set before the start message is posted, since init asks for the engine. The three
    // functions create it, run its events and destroy it.
    UISystem::setMediaEngineCreator({ &MediaEngine::create,
                                      [](MediaEngine* engine) { return engine->processEvents(); },
                                      [](MediaEngine* engine) { return engine->destroy(); } });
    PlayingApplication application;
    host.setApplication(&application);
    PostMessageW(window, kMessageStart, 0, 0);
    ASSERT_TRUE(velmora::test::pumpUntil([&] { return application.initialised.load(); }));
    EXPECT_TRUE(application.sameEngine);

    // This pump isn't given the engine, so the end can't come from a processEvents call made here.
    EXPECT_TRUE(velmora::test::pumpUntil([&] { return application.listener.ends > 0; }, 15000));
    EXPECT_EQ(application.listener.thread, application.uiThread);

    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(velmora::test::pumpUntil([&] { return application.destroyed.load(); }));
    host.stop();
    host.setApplication(nullptr);
    // Counted again after the system has stopped, when a second report would have shown up.
    EXPECT_EQ(application.listener.ends, 1);
    ZanEventWindow::destroyInstance();
}

} // namespace
