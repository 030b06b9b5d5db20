// A device with the media back-end's source filters registered, the fake real-time audio sink, the generated test
// media copied in, the event window made, and a media engine.
#pragma once

#include "music/playback/MediaEngine.h"
#include "support/TempDevice.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class RecordingCallback : public IZanMediaNotifyCallback {
public:
    void onMediaEvent(LONG code, LONG_PTR value) override { events.push_back({ code, value }); }
    int count(LONG code) const;
    std::vector<std::pair<LONG, LONG_PTR>> events;
};

// The player's position, checking that it could be read (-1 when not).
LONGLONG positionOf(MediaPlayer* player);

class PlaybackFixture : public ::testing::Test {
protected:
    // prepare runs on the new device before the engine is made.
    explicit PlaybackFixture(void (*prepare)(velmora::test::TempDevice&) = nullptr);
    ~PlaybackFixture() override;

    // Registers the platform's source filter for each extension under the platform's key.
    static void registerSourceFilters(const std::vector<std::wstring>& extensions);
    // Copies a generated file to "\My Documents\My Music\<name>" and gives that device path.
    std::wstring copyMedia(const std::string& name, const std::string& as = "");
    // Pumps the thread's messages and the engine's events until done or the limit.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15));
    void pumpFor(std::chrono::milliseconds time);
    MediaPlayer* open(const std::wstring& path, RecordingCallback& callback, HRESULT expected = S_OK);

    velmora::test::TempDevice m_device;
    MediaEngine* m_engine = nullptr;
};
