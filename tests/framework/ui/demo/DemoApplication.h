// The demo's application: three pages on the UI system, "home" and "second" sliding between each other and
// "dialog" fading in over "second", switched by image buttons.
#pragma once

#include "DemoImages.h"
#include "framework/host/IZanApplication.h"
#include "framework/ui/IZanUIComponentButtonListener.h"

#include <memory>

class DemoPage;
class ZanUIComponentFactory;

class DemoApplication final : public IZanApplication, public IZanUIComponentButtonListener {
public:
    // Button tags.
    static constexpr int kNext = 1;
    static constexpr int kBack = 2;
    static constexpr int kOpenDialog = 3;
    static constexpr int kCloseDialog = 4;

    void init() override;
    // The pages go while the display and the factory still exist, so their images return to the cache.
    void shutdown() override;
    void destroy() override;
    void setActive(bool active) override { }
    void flashOverlay(DWORD fadeIn, DWORD hold, DWORD fadeOut) override { }

    void onClick(ZanUIComponentButton* button) override;

private:
    std::unique_ptr<DemoImages> m_images;
    ZanUIComponentFactory* m_factory = nullptr;
};
