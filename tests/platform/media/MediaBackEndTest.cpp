// The filter graph and the audio setting, seen from outside through the device tool.
#include "support/TempDevice.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <platform/comptr.h>
#include <platform/dshow.h>
#include <thread>

using velmora::platform::ComPtr;
using velmora::test::runDeviceTool;

namespace {

// Plays a sound through the filter graph in this process and reads the outcome back through the
// device tool, which reports the sink, the file, the state and the volume. The first test covers
// the stored sink setting alone. The second builds the chain in the order it needs: the source
// filter loads a file, joins the graph and has its pin rendered before the graph is run. The
// temporary device and its .device folder come before both the tool and the filters.
TEST(AudioCommandTest, StoresTheSinkAndRejectsOtherWords)
{
    velmora::test::TempDevice device;
    std::filesystem::create_directories(device.root() / ".device");
    std::string out;
    ASSERT_EQ(runDeviceTool({ "audio", "status" }, &out), 0);
    EXPECT_EQ(out, "sink default\nstate closed\n");
    ASSERT_EQ(runDeviceTool({ "audio", "fake" }), 0);
    ASSERT_EQ(runDeviceTool({ "audio" }, &out), 0);
    // The first ten characters are the sink line with its line end; the state line is left out of
    // the comparison.
    EXPECT_EQ(out.substr(0, 10), "sink fake\n");
    // Exit code 2 answers an unknown word as well as a known word followed by one too many.
    EXPECT_EQ(runDeviceTool({ "audio", "loud" }), 2);
    EXPECT_EQ(runDeviceTool({ "audio", "fake", "now" }), 2);
}

TEST(FilterGraphTest, RendersPlaysAndReportsItsStateToTheDeviceTool)
{
    // GStreamer reads this variable when it initialises, so it is set before a filter is created.
    setenv("GST_REGISTRY", VELMORA_GST_REGISTRY, 1);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    velmora::test::TempDevice device;
    std::filesystem::create_directories(device.root() / ".device");
    ASSERT_EQ(runDeviceTool({ "audio", "fake" }), 0);
    std::filesystem::create_directories(device.root() / "Music");
    std::filesystem::copy_file(std::filesystem::path(VELMORA_TEST_MEDIA_DIR) / "tone.wav",
                               device.root() / "Music" / "tone.wav");

    ComPtr<IBaseFilter> source;
    ASSERT_EQ(CoCreateInstance(CLSID_MediaSourceFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               source.voidAddress()),
              S_OK);
    ComPtr<IFileSourceFilter> file;
    ASSERT_EQ(source.queryInterface(file), S_OK);
    // A failed load must leave the filter able to take the next file.
    EXPECT_EQ(file->Load(L"\\Music\\missing.wav", nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(file->Load(L"\\Music\\tone.wav", nullptr), S_OK);

    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph.voidAddress()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(source.get(), nullptr), S_OK);
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(source->EnumPins(pins.address()), S_OK);
    ComPtr<IPin> pin;
    ASSERT_EQ(pins->Next(1, pin.address(), nullptr), S_OK);
    ASSERT_EQ(graph->Render(pin.get()), S_OK);

    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
    ComPtr<IBasicAudio> audio;
    ASSERT_EQ(graph.queryInterface(control), S_OK);
    ASSERT_EQ(graph.queryInterface(events), S_OK);
    ASSERT_EQ(graph.queryInterface(audio), S_OK);
    // Volume counts hundredths of a decibel with 0 as full level, so 1 is out of range and -600 is
    // 6 dB down.
    EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
    EXPECT_EQ(audio->put_Volume(-600), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string out;
    ASSERT_EQ(runDeviceTool({ "audio", "status" }, &out), 0);
    EXPECT_NE(out.find("tone.wav\nstate running\n"), std::string::npos) << out;
    EXPECT_NE(out.find("volume -600\n"), std::string::npos) << out;

    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(graph.queryInterface(seeking), S_OK);
    // Positions are in 100 ns units, so this is 4.8 s into the file.
    LONGLONG end = 48000000;
    ASSERT_EQ(seeking->SetPositions(&end, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    LONG code = 0;
    LONG_PTR first = 0, second = 0;
    ASSERT_EQ(events->GetEvent(&code, &first, &second, 10000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // The completion event was taken by the call before, so a call that may not wait gives
    // E_ABORT.
    EXPECT_EQ(events->GetEvent(&code, &first, &second, 0), E_ABORT);

    // The tool must report the closed state as soon as the source is removed, while the graph
    // object still exists.
    EXPECT_EQ(graph->RemoveFilter(source.get()), S_OK);
    ASSERT_EQ(runDeviceTool({ "audio", "status" }, &out), 0);
    EXPECT_NE(out.find("state closed"), std::string::npos) << out;
}

} // namespace
