// The graph player on generated files, through the engine, with the fake real-time sink.
#include "PlaybackFixture.h"

#include "music/playback/GraphPlayer.h"
#include "music/playback/ZanEventWindow.h"

#include <chrono>
#include <platform/dshow.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Plays wav and m4a files with the graph player, then checks how the engine treats its current
// player when a track is replaced, a path has no extension, an open fails or a platform notice
// comes in. The file is examined at open, so the duration is known before the first play and a bad
// file gives no player. Track ends arrive while the fixture pumps; notices are sent straight to
// the event window.
class GraphPlayerTest : public PlaybackFixture, public ::testing::WithParamInterface<const char*> { };

TEST_P(GraphPlayerTest, PlaysPausesSeeksAndReportsTheEndOnce)
{
    RecordingCallback callback;
    MediaPlayer* player = open(copyMedia(GetParam()), callback);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getKind(), MediaPlayer::GraphKind);
    LONGLONG duration = 0;
    EXPECT_EQ(player->getDuration(&duration), S_OK);
    EXPECT_GT(duration, 30000000);
    // From 3 to 5.2 seconds, in units of 100 ns.
    EXPECT_LT(duration, 50000000 + 2000000);
    LONG state = -1;
    EXPECT_EQ(player->getState(&state), S_OK);
    EXPECT_EQ(state, MediaPlayer::Stopped);

    EXPECT_EQ(player->play(), S_OK);
    EXPECT_EQ(player->play(), E_NOINTERFACE) << "playing a running graph issues nothing";
    EXPECT_TRUE(pumpUntil([&] { return positionOf(player) > 2000000; }));
    EXPECT_EQ(player->pause(), S_OK);
    EXPECT_EQ(player->pause(), E_NOINTERFACE);
    // The position must be exactly the same after 300 ms of pumping, which shows that a paused
    // graph stands still.
    LONGLONG held = positionOf(player);
    pumpFor(300ms);
    EXPECT_EQ(positionOf(player), held);

    EXPECT_EQ(player->setPosition(20000000), S_OK);
    // A seek may land up to 0.1 s to either side: 1.9 to 2.1 s is accepted for 2 s.
    EXPECT_NEAR(static_cast<double>(positionOf(player)), 20000000.0, 1000000.0);
    EXPECT_EQ(player->setVolume(-2550), S_OK);
    LONG volume = 0;
    EXPECT_EQ(player->getVolume(&volume), S_OK);
    // The graph player keeps the exact volume, where the control player would answer -2500.
    EXPECT_EQ(volume, -2550);

    // Starts 0.3 s before the end so that the end comes soon.
    EXPECT_EQ(player->setPosition(duration - 3000000), S_OK);
    EXPECT_EQ(player->play(), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return callback.count(IZanMediaNotifyCallback::TrackEnded) > 0; }));
    pumpFor(300ms);
    EXPECT_EQ(callback.count(IZanMediaNotifyCallback::TrackEnded), 1);
    EXPECT_EQ(m_engine->releasePlayer(player), S_OK);
    // The release clears the caller's pointer, so the second release is given null and answers
    // S_FALSE.
    EXPECT_EQ(player, nullptr);
    EXPECT_EQ(m_engine->releasePlayer(player), S_FALSE);
}

INSTANTIATE_TEST_SUITE_P(Files, GraphPlayerTest, ::testing::Values("tone.wav", "tone.m4a"));

TEST_F(PlaybackFixture, ReplacingAPlayingTrackTellsTheOldCallbackAndDropsItsEnd)
{
    RecordingCallback first, second;
    MediaPlayer* player = open(copyMedia("tone.wav"), first);
    ASSERT_NE(player, nullptr);
    LONGLONG duration = 0;
    player->getDuration(&duration);
    // With 0.1 s left, the old track would reach its end well within the 500 ms pumped below, had
    // it not been replaced.
    player->setPosition(duration - 1000000);
    player->play();
    MediaPlayer* next = open(copyMedia("tone.m4a"), second);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(m_engine->getCurrentPlayer(), next);
    // Nothing has been pumped since the open, so the Replaced event was delivered from inside
    // openFile.
    ASSERT_EQ(first.events.size(), 1u);
    EXPECT_EQ(first.events[0], std::make_pair(LONG(IZanMediaNotifyCallback::Replaced), LONG_PTR(0)));
    pumpFor(500ms);
    EXPECT_TRUE(second.events.empty()) << "the replaced track's end reaches nobody";
    m_engine->releasePlayer(next);
}

TEST_F(PlaybackFixture, AudioOnlyFilesGetTheDefaultVideoSizeAndVideoFilesAreFound)
{
    RecordingCallback callback;
    MediaPlayer* audio = open(copyMedia("tone.m4a"), callback);
    ASSERT_NE(audio, nullptr);
    // The cast holds because .m4a and .mp4 are not among the extensions that usesControlPlayer
    // accepts, so both files get a graph player.
    EXPECT_FALSE(static_cast<GraphPlayer*>(audio)->hasVideo());
    EXPECT_EQ(static_cast<GraphPlayer*>(audio)->videoWidth(), 800);
    EXPECT_EQ(static_cast<GraphPlayer*>(audio)->videoHeight(), 480);
    MediaPlayer* video = open(copyMedia("clip.mp4"), callback);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(static_cast<GraphPlayer*>(video)->hasVideo());
    EXPECT_EQ(static_cast<GraphPlayer*>(video)->videoWidth(), 160);
    EXPECT_EQ(video->setVideoWindow(7), E_FAIL);
    m_engine->releasePlayer(video);
}

// Three causes with three different codes: a registered extension with unreadable content, a
// registered extension without a file, and an extension without a filter. In each case no player
// is given and the callback hears nothing.
TEST_F(PlaybackFixture, MissingNonMediaAndUnregisteredFilesFailAtOpen)
{
    RecordingCallback callback;
    std::filesystem::path folder = m_device.root() / "My Documents";
    m_device.write("My Documents/notes.wav", "these are words, not sound\n");
    EXPECT_EQ(open(L"\\My Documents\\notes.wav", callback, VFW_E_UNSUPPORTED_STREAM), nullptr);
    EXPECT_EQ(open(L"\\My Documents\\gone.m4a", callback, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), nullptr);
    // The fixture doesn't register .aac, so no source filter is found for it although the file
    // exists.
    m_device.write("My Documents/tone.aac", "x");
    EXPECT_EQ(open(L"\\My Documents\\tone.aac", callback, E_NOINTERFACE), nullptr);
    EXPECT_EQ(m_engine->getCurrentPlayer(), nullptr);
    EXPECT_TRUE(callback.events.empty());
}

TEST_F(PlaybackFixture, APathWithoutADotPausesAndForgetsTheCurrentPlayer)
{
    RecordingCallback callback;
    MediaPlayer* player = open(copyMedia("tone.wav"), callback);
    ASSERT_NE(player, nullptr);
    player->play();
    // Starts as a non-null value, never dereferenced, to show that openFile itself writes the
    // null.
    MediaPlayer* none = reinterpret_cast<MediaPlayer*>(1);
    EXPECT_EQ(m_engine->openFile(&callback, L"\\My Documents\\nothing", &none), S_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(m_engine->getCurrentPlayer(), nullptr);
    LONG state = -1;
    // The engine has forgotten this player but not released it, so it can still be asked for its
    // state and the test must release it.
    player->getState(&state);
    EXPECT_EQ(state, MediaPlayer::Paused);
    m_engine->releasePlayer(player);
}

} // namespace

namespace {

TEST_F(PlaybackFixture, PlatformNoticesReachTheCurrentPlayersCallbackUntilItIsReleased)
{
    RecordingCallback callback;
    MediaPlayer* player = open(copyMedia("tone.wav"), callback);
    ASSERT_NE(player, nullptr);
    HWND window = ZanEventWindow::getInstance()->getWindow();
    // SendMessageW returns after the window has handled the message, so the callback can be
    // checked without pumping.
    SendMessageW(window, GraphPlayer::kPlatformNoticeMessage, 42, 0);
    ASSERT_EQ(callback.events.size(), 1u);
    EXPECT_EQ(callback.events[0], std::make_pair(LONG(IZanMediaNotifyCallback::PlatformNotice), LONG_PTR(42)));
    // A graph notice that names another player is not this player's end.
    SendMessageW(window, MediaEngine::kEventsMessage, 0, 12345);
    // Gives an end that was merely noted by the window its chance to be reported before the count
    // is checked.
    m_engine->processEvents();
    EXPECT_EQ(callback.events.size(), 1u);
    m_engine->releasePlayer(player);
    // The callback object still exists, so a notice delivered after the release would show as a
    // second event.
    SendMessageW(window, GraphPlayer::kPlatformNoticeMessage, 43, 0);
    EXPECT_EQ(callback.events.size(), 1u);
}

} // namespace
