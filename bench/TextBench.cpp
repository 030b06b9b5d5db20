// How long a label takes to lay out and draw its text: 100 labels of 30 characters at 30 pixels, each set with
// drawing at once on the calling thread (measure, draw into the 16-bit bitmap, tint, make the texture), five
// rounds with new texts. The first round also loads the glyphs. The last line is the median time per label.
#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/widgets/UIComponentText.h"
#include "support/TempDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <platform/com.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLabels = 100;
constexpr int kRounds = 5;
constexpr wchar_t kWindowClass[] = L"TextBenchWindow";

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// 30 characters of words, different for every label and round.
std::wstring labelText(int round, int label)
{
    static const wchar_t* const kWords[]
        = { L"Radio", L"Track", L"Album", L"Artist", L"Navigation", L"Phone", L"Contacts", L"Settings", L"Volume" };
    std::wstring text = std::to_wstring(round) + L"." + std::to_wstring(label);
    for (int word = 0; text.size() < 30; ++word) text += L" " + std::wstring(kWords[(label + word * 7 + round) % 9]);
    return text.substr(0, 30);
}

} // namespace

int main()
{
    velmora::test::TempDevice device;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, kWindowClass, L"", WS_VISIBLE, 0, 52, 480, 696, nullptr, nullptr, nullptr, nullptr);
    auto* display = new ZanUIDisplay;
    if (window == nullptr || FAILED(display->init(window))) {
        std::fprintf(stderr, "bench_text: no GL display\n");
        return 1;
    }
    display->flushPending();
    display->renderFrame();

    std::vector<UIComponentText*> labels;
    for (int index = 0; index < kLabels; ++index) {
        auto* label = new UIComponentText(display);
        label->setBackgroundRendering(false);
        label->setSize(fixedFromInt(460), fixedFromInt(34));
        display->getRoot()->addChild(label);
        labels.push_back(label);
    }

    std::printf("%-6s %-7s %-10s %-10s %-10s\n", "round", "labels", "median ms", "fastest", "slowest");
    std::vector<double> all;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<double> times;
        for (int index = 0; index < kLabels; ++index) {
            std::wstring text = labelText(round, index);
            Clock::time_point start = Clock::now();
            labels[static_cast<size_t>(index)]->setText(text, false);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        // The textures reach GL with the frame.
        display->flushPending();
        display->renderFrame();
        std::printf("%-6d %-7d %-10.3f %-10.3f %-10.3f\n", round, kLabels, median(times),
            *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
        // The first round loads the glyphs; the median is over the later ones.
        if (round > 0) all.insert(all.end(), times.begin(), times.end());
    }

    for (UIComponentText* label : labels) label->release();
    display->destroy();
    DestroyWindow(window);
    CoUninitialize();
    std::printf("text render median ms: %.3f\n", median(all));
    return 0;
}
