// A main program for the scene tests: the real main window host and UI system, with an application that puts a
// small fixed scene on the display's root. It prints "ready" once the scene is there and ends when its standard
// input closes.
//
// Window pixels of the scene (a 480 x 696 window in portrait): a white square at half alpha on layer 2 with its
// top-left corner at (300, 500), 50 x 50; a red quad of 100 x 40 centred in the window on layer 4; a textured
// blue quad named "\Resources\blue.png" at (20, 30), 64 x 32, on layer 6; and a hidden quad.
#include "framework/host/HostMessages.h"
#include "framework/host/MainWindowHost.h"
#include "framework/host/PanelInfo.h"
#include "framework/host/UISystem.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUINodeSprite.h"

#include <cstdio>
#include <platform/window.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr wchar_t kMainClass[] = L"RvAutomotivePanelWindowStandalone";
constexpr wchar_t kSecondClass[] = L"KIVOPANELSTANDALONE";
constexpr LONG kChannel = 257;

ZanUINodeSprite* addSprite(ZanUIDisplay& display, UINT alignment, LONG x, LONG y, LONG width, LONG height, UINT layer)
{
    auto* sprite = new ZanUINodeSprite(&display, nullptr);
    sprite->setAlignment(alignment);
    sprite->setPosition(fixedFromInt(x), fixedFromInt(y), 0);
    sprite->setSize(fixedFromInt(width), fixedFromInt(height));
    sprite->setLayer(layer);
    display.getRoot()->addChild(sprite);
    return sprite;
}

// A window pixel as a position from the window's centre.
LONG fromCentreX(ZanUIDisplay& display, LONG x)
{
    return x - display.getWidth() / 2;
}

LONG fromCentreY(ZanUIDisplay& display, LONG y)
{
    return y - display.getHeight() / 2;
}

ZanUITexture* blueTexture(ZanUIDisplay& display)
{
    auto* colour = new WORD[16 * 16];
    std::fill(colour, colour + 16 * 16, WORD { 0x001F });
    ZanUITexture* texture = nullptr;
    if (FAILED(display.createTextureFromRgb565(16, 16, 16, 16, colour, nullptr, &texture))) {
        delete[] colour;
        return nullptr;
    }
    texture->setImageName(L"\\Resources\\blue.png");
    return texture;
}

class SceneApplication : public IZanApplication {
public:
    void init() override
    {
        ZanUIDisplay& display = *UISystem::instance()->getDisplay();
        constexpr UINT kLeftTop = ZanUINode::kAlignLeft | ZanUINode::kAlignTop;
        ZanUINodeSprite* translucent
            = addSprite(display, kLeftTop, fromCentreX(display, 300), fromCentreY(display, 500), 50, 50, 2);
        translucent->setAlpha(128 * kChannel);
        ZanUINodeSprite* red = addSprite(display, ZanUINode::kAlignDefault, 0, 0, 100, 40, 4);
        red->setCornerColours(kFixedOne, 0, 0, kFixedOne);
        ZanUINodeSprite* blue
            = addSprite(display, kLeftTop, fromCentreX(display, 20), fromCentreY(display, 30), 64, 32, 6);
        blue->setTexture(blueTexture(display), ZanUINodeSprite::kModulate);
        ZanUINodeSprite* hidden = addSprite(display, kLeftTop, 0, 0, 10, 10, 4);
        hidden->clearFlags(ZanUINode::kFlagVisible, false);
        std::printf("ready\n");
        std::fflush(stdout);
    }
    void shutdown() override { }
    void destroy() override { }
    void setActive(bool) override { }
    void flashOverlay(DWORD, DWORD, DWORD) override { }
};

bool endsMessageLoop(UINT message)
{
    return message == WM_QUIT || message == WM_CLOSE || message == kMessageStop;
}

} // namespace

int main()
{
    MainWindowHost* host = MainWindowHost::instance();
    if (FAILED(host->registerClasses(nullptr, kMainClass, kSecondClass))) return 1;
    PanelInfo panel {};
    setPanelInfoPath(panel, L"\\Program Files\\Velmora\\Velmora.dll");
    HWND window = host->createWindow(nullptr, &panel, kMainClass);
    if (window == nullptr) return 1;
    SceneApplication application;
    host->setApplication(&application);
    PostMessageW(window, kMessageStart, 0, 0);
    // The test ends the program by closing its input.
    std::thread([window] {
        char byte;
        while (read(STDIN_FILENO, &byte, 1) > 0) { }
        PostMessageW(window, WM_CLOSE, 0, 0);
    }).detach();
    MSG message {};
    while (!endsMessageLoop(message.message) && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    host->stop();
    host->unregisterClasses();
    return 0;
}
