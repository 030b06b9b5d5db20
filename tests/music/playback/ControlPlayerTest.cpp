// The control player on generated files: the first play loads the file, positions are whole seconds, volumes
// steps of 100 hundredths.
#include "PlaybackFixture.h"

#include "music/playback/WmpControlHost.h"

#include <atomic>
#include <dirent.h>
#include <platform/dshow.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Takes the control player through a whole session on an mp3 and a wma file, then through bad,
// missing and truncated files, and last tests its host thread by itself. The player tests go
// through the engine: open gives the player, pumping brings its events to the callback, and
// releasePlayer ends it. The host test needs no engine and compares the process's thread counts
// before and after a stop.
class ControlPlayerTest : public PlaybackFixture, public ::testing::WithParamInterface<const char*> { };

TEST_P(ControlPlayerTest, FirstPlayLoadsThenSeeksInWholeSecondsAndReportsTheEndOnce)
{
    RecordingCallback callback;
    MediaPlayer* player = open(copyMedia(GetParam()), callback);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getKind(), MediaPlayer::ControlKind);
    EXPECT_EQ(player->setVideoWindow(MediaPlayer::FullScreen), E_NOTIMPL);

    EXPECT_EQ(player->play(), S_OK);
    LONG state = -1;
    EXPECT_EQ(player->getState(&state), S_OK);
    EXPECT_EQ(state, MediaPlayer::Running);
    LONGLONG duration = 0;
    EXPECT_EQ(player->getDuration(&duration), S_OK);
    // Times are in units of 100 ns, so the duration must lie between 3 and 5.2 seconds.
    EXPECT_GT(duration, 30000000);
    EXPECT_LT(duration, 52000000);
    EXPECT_TRUE(pumpUntil([&] { return positionOf(player) > 2000000; }));

    EXPECT_EQ(player->pause(), S_OK);
    EXPECT_EQ(player->getState(&state), S_OK);
    EXPECT_EQ(state, MediaPlayer::Paused);
    // 19000000 is 1.9 s, deliberately not a whole second, so the held position and the one given
    // to the control differ.
    EXPECT_EQ(player->setPosition(19000000), S_OK);
    EXPECT_EQ(positionOf(player), 19000000) << "the position asked for is held until playback resumes";
    // -2550 is cut toward zero to a step of 100, giving -2500.
    EXPECT_EQ(player->setVolume(-2550), S_OK);
    LONG volume = 0;
    EXPECT_EQ(player->getVolume(&volume), S_OK);
    EXPECT_EQ(volume, -2500);
    std::string status;
    // The device tool reports from outside the player, which shows that the pause and the volume
    // reached the audio output and are not merely remembered by the player.
    ASSERT_EQ(velmora::test::runDeviceTool({ "audio", "status" }, &status), 0);
    EXPECT_NE(status.find(std::string(GetParam()) + "\nstate paused\n"), std::string::npos) << status;
    EXPECT_NE(status.find("\nvolume -2500\n"), std::string::npos) << status;
    EXPECT_EQ(player->setVolume(-20000), S_OK);
    EXPECT_EQ(player->getVolume(&volume), S_OK);
    EXPECT_EQ(volume, -10000) << "clamped";

    EXPECT_EQ(player->play(), S_OK) << "resumes without loading again";
    // 1.9 s is cut to 1 s, so playback goes on from 10000000. The first condition rejects the held
    // value, which would pass the second at once; the second rejects a start from zero.
    EXPECT_TRUE(pumpUntil([&] {
        LONGLONG position = positionOf(player);
        return position != 19000000 && position >= 10000000;
    })) << "resumed from the whole second the control was given";

    EXPECT_EQ(player->setPosition(duration - 10000000), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return callback.count(IZanMediaNotifyCallback::TrackEnded) > 0; }));
    // A repeated report would come after the first, so pumping goes on before the count is
    // checked.
    pumpFor(300ms);
    EXPECT_EQ(callback.count(IZanMediaNotifyCallback::TrackEnded), 1);
    m_engine->releasePlayer(player);
}

INSTANTIATE_TEST_SUITE_P(Files, ControlPlayerTest, ::testing::Values("tone.mp3", "tone.wma"));

TEST_F(PlaybackFixture, ControlPlayerFailsBadFilesAtTheFirstPlayAndPlaysATruncatedOneToItsEnd)
{
    RecordingCallback callback;
    m_device.write("My Documents/notes.mp3", "these are words, not sound\n");
    MediaPlayer* notMedia = open(L"\\My Documents\\notes.mp3", callback);
    ASSERT_NE(notMedia, nullptr) << "opening only stores the path";
    EXPECT_TRUE(FAILED(notMedia->play()));
    // As the player page does: its player is released before the next open.
    m_engine->releasePlayer(notMedia);
    MediaPlayer* missing = open(L"\\My Documents\\gone.wma", callback);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->play(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    LONG state = -1;
    // The state starts as -1, so a call that wrote nothing could not pass for Stopped.
    missing->getState(&state);
    EXPECT_EQ(state, MediaPlayer::Stopped);
    m_engine->releasePlayer(missing);

    // A callback of its own keeps events of the two failed players out of this count.
    RecordingCallback truncatedCallback;
    MediaPlayer* truncated = open(copyMedia("truncated.mp3"), truncatedCallback);
    ASSERT_NE(truncated, nullptr);
    EXPECT_EQ(truncated->play(), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return truncatedCallback.count(IZanMediaNotifyCallback::TrackEnded) > 0; }));
    pumpFor(300ms);
    EXPECT_EQ(truncatedCallback.count(IZanMediaNotifyCallback::TrackEnded), 1);
    m_engine->releasePlayer(truncated);
}

// Counts the entries of /proc/self/task, one for each thread of the process, the caller's
// included. Names that begin with a dot are the directory's own entries. Gives 0 when the
// directory can't be opened.
int threadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        closedir(tasks);
    }
    return count;
}

TEST(WmpControlHostTest, StoppingWhileJobsWaitEndsThemAndLeavesNoThread)
{
    velmora::test::TempDevice device;
    // The platform starts helper threads of its own on first use; a first host's cycle lets them exist.
    auto* warmUp = new WmpControlHost();
    ASSERT_EQ(warmUp->start(), S_OK);
    warmUp->stop();
    delete warmUp;
    // A thread whose handle was signalled may still be leaving the system for a moment.
    std::this_thread::sleep_for(100ms);
    // Taken before the caller thread starts, and compared after it is joined, so a surplus can
    // come only from the host.
    int before = threadCount();
    auto* host = new WmpControlHost();
    ASSERT_EQ(host->start(), S_OK);
    std::atomic<bool> done { false };
    std::atomic<int> failed { 0 };
    // Keeps offering jobs so that the stop meets a busy host. The loop ends at its first E_FAIL,
    // which is why the count must be exactly 1 afterwards.
    std::thread caller([&] {
        while (!done) {
            WmpControlJob job;
            job.kind = AXJob_GetVolume;
            if (host->runJob(&job) == E_FAIL) {
                ++failed;
                done = true;
            }
        }
    });
    std::this_thread::sleep_for(200ms);
    auto started = std::chrono::steady_clock::now();
    host->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    caller.join();
    WmpControlJob late;
    EXPECT_EQ(host->runJob(&late), E_FAIL) << "a job after the stop completes at once";
    // The caller thread and the late job both use the host, so it is deleted after both are
    // finished.
    delete host;
    EXPECT_EQ(failed, 1);
    auto limit = std::chrono::steady_clock::now() + 5s;
    while (threadCount() > before && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
    EXPECT_LE(threadCount(), before) << "the media-control thread is gone";
}

} // namespace
