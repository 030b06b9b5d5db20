// How long the display takes for a full frame: a 480 x 800 scene of 200 sprites (four textures, two of them with
// alpha textures, translucent corners, one stretched composite of nine tiles) drawn headless, frame after frame
// with every sprite moving, for a few seconds (the first argument, 3 by default). The time of a frame runs from
// the start of flushPending until GL has finished it.
#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "support/TempDevice.h"

#include <GLES/gl.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <platform/com.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr LONG kWidth = 480;
constexpr LONG kHeight = 800;
constexpr int kSprites = 200;
constexpr wchar_t kWindowClass[] = L"SceneBenchWindow";

// A square texture of side pixels; round with a soft edge (an alpha texture) or opaque, in a colour.
ZanUITexture* makeTexture(ZanUIDisplay& display, UINT side, WORD colour, bool round)
{
    size_t pixels = static_cast<size_t>(side) * side;
    auto* colours = new WORD[pixels];
    std::fill(colours, colours + pixels, colour);
    BYTE* alpha = nullptr;
    if (round) {
        alpha = new BYTE[pixels];
        double radius = side / 2.0;
        for (UINT y = 0; y < side; ++y) {
            for (UINT x = 0; x < side; ++x) {
                double distance = std::hypot(x + 0.5 - radius, y + 0.5 - radius);
                alpha[y * side + x] = static_cast<BYTE>(std::clamp((radius - distance) * 64.0, 0.0, 255.0));
            }
        }
    }
    ZanUITexture* texture = nullptr;
    if (FAILED(display.createTextureFromRgb565(side, side, side, side, colours, alpha, &texture))) {
        delete[] colours;
        delete[] alpha;
    }
    return texture;
}

// Nine pieces of 16 pixels making a 48 x 48 frame, stretched wherever it is shown.
ZanUITexture* makeComposite(ZanUIDisplay& display, const std::vector<ZanUITexture*>& pieces)
{
    auto tiles = std::make_unique<ZanUITextureTile[]>(9);
    for (int index = 0; index < 9; ++index) {
        tiles[static_cast<size_t>(index)] = ZanUITextureTile { pieces[static_cast<size_t>(index % pieces.size())],
            (index % 3) * 16, (index / 3) * 16, 16, 16 };
    }
    auto* composite = new ZanUITexture(&display);
    composite->setContent(48, 48, kFixedOne, kFixedOne);
    composite->setTiles(std::move(tiles), 9);
    return composite;
}

ZanUINodeSprite* addSprite(ZanUIDisplay& display, ZanUITexture* texture, LONG width, LONG height, UINT layer)
{
    auto* sprite = new ZanUINodeSprite(&display, nullptr);
    sprite->setSize(fixedFromInt(width), fixedFromInt(height));
    sprite->setLayer(layer);
    sprite->setTexture(texture, ZanUINodeSprite::kModulate);
    display.getRoot()->addChild(sprite);
    return sprite;
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::stod(argv[1]) : 3.0;
    velmora::test::TempDevice device;
    // The window lies between the two 52-pixel strips: this screen gives it 480 x 800.
    velmora::platform::setScreenSize(SIZE { kWidth, kHeight + 104 });
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    HWND window
        = CreateWindowExW(0, kWindowClass, L"", WS_VISIBLE, 0, 52, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    auto* display = new ZanUIDisplay;
    if (window == nullptr || FAILED(display->init(window))) {
        std::fprintf(stderr, "bench_scene: no GL display\n");
        return 1;
    }
    // The first frame places the window and draws nothing.
    display->flushPending();
    display->renderFrame();

    std::vector<ZanUITexture*> textures { makeTexture(*display, 64, 0xF800, false),
        makeTexture(*display, 64, 0x07E0, true), makeTexture(*display, 32, 0x001F, true),
        makeTexture(*display, 128, 0xFFE0, false) };
    ZanUITexture* background = makeTexture(*display, 16, 0x2104, false);
    ZanUITexture* composite = makeComposite(*display, textures);
    ZanUINodeSprite* full = addSprite(*display, background, kWidth, kHeight, 0);
    full->setPosition(0, 0, 0);
    addSprite(*display, composite, 440, 120, 1)->setPosition(0, fixedFromInt(300), 0);
    std::vector<ZanUINodeSprite*> moving;
    for (int index = 0; index < kSprites - 2; ++index) {
        ZanUITexture* texture = textures[static_cast<size_t>(index) % textures.size()];
        LONG side = 40 + (index % 5) * 12;
        ZanUINodeSprite* sprite = addSprite(*display, texture, side, side, 2 + static_cast<UINT>(index % 8));
        if (index % 3 == 0) sprite->setAlpha(kFixedHalf);
        moving.push_back(sprite);
    }

    std::vector<double> frames;
    Clock::time_point end
        = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int frame = 0; Clock::now() < end; ++frame) {
        for (size_t index = 0; index < moving.size(); ++index) {
            double phase = frame * 0.05 + static_cast<double>(index);
            moving[index]->setPosition(fixedFromDouble(std::sin(phase) * (kWidth / 2 - 40)),
                fixedFromDouble(std::cos(phase * 0.7) * (kHeight / 2 - 40)), 0);
        }
        Clock::time_point start = Clock::now();
        display->flushPending();
        display->renderFrame();
        glFinish();
        frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    // The shared textures belong to the bench, not to the sprites.
    for (int index = 0; index < display->getRoot()->getChildCount(); ++index)
        static_cast<ZanUINodeSprite*>(display->getRoot()->getChild(index))->setTexture(nullptr, 0);
    composite->release();
    background->release();
    for (ZanUITexture* texture : textures)
        texture->release();
    display->destroy();
    DestroyWindow(window);
    CoUninitialize();

    std::printf("surface: %ldx%ld, sprites: %d, frames: %zu in %.1f s\n", static_cast<long>(kWidth),
        static_cast<long>(kHeight), kSprites, frames.size(), seconds);
    std::printf("fastest frame ms: %.2f\n", frames.empty() ? 0.0 : *std::min_element(frames.begin(), frames.end()));
    std::printf("slowest frame ms: %.2f\n", frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()));
    std::printf("median frame ms: %.2f\n", median(frames));
    return 0;
}
