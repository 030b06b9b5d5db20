// Both players with the audio-concurrency library present (a stub placed where the client looks for it).
#include "PlaybackFixture.h"

#include "music/playback/ZanEventWindow.h"

#include <cstdlib>
#include <filesystem>

namespace {

class ConcurrenceTest : public PlaybackFixture {
protected:
    // A program outside the device looks for the library at the device's top.
    static void place(velmora::test::TempDevice& device)
    {
        std::filesystem::copy_file(VELMORA_CONCURRENCE_STUB, device.root() / "ConcurrenceMgr.so");
    }
    // The library must be in place before the fixture's engine fetches its client.
    ConcurrenceTest()
        : PlaybackFixture(&place)
    {
    }
};

TEST_F(ConcurrenceTest, OpensAreRefusedWhileTheAudioIsTakenAndNoticesReachTheCallback)
{
    RecordingCallback callback;
    setenv("VELMORA_TEST_AUDIO_TAKEN", "1", 1);
    EXPECT_EQ(open(copyMedia("tone.wav"), callback, E_FAIL), nullptr);
    EXPECT_EQ(open(copyMedia("tone.mp3"), callback, E_FAIL), nullptr);
    setenv("VELMORA_TEST_AUDIO_TAKEN", "0", 1);
    for (const char* name : { "tone.wav", "tone.mp3" }) {
        RecordingCallback heard;
        MediaPlayer* player = open(copyMedia(name), heard);
        ASSERT_NE(player, nullptr) << name;
        SendMessageW(ZanEventWindow::getInstance()->getWindow(), 0x9100, 7, 0);
        ASSERT_EQ(heard.events.size(), 1u) << name;
        EXPECT_EQ(heard.events[0], std::make_pair(LONG(IZanMediaNotifyCallback::ConcurrencyNotice), LONG_PTR(7)));
        m_engine->releasePlayer(player);
    }
}

} // namespace
