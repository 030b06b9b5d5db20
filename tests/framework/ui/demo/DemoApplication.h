// The demo's application: five pages on the UI system, "home" and "second" sliding between each other,
// "dialog" fading in over "second", and "gallery" (one of every component) and "gallery-lists" (the lists and
// bars) in a round from "home" and back, switched by image buttons.
#pragma once

#include "DemoImages.h"
#include "framework/host/IZanApplication.h"
#include "framework/ui/IZanUIComponentButtonListener.h"

#include <memory>

class DemoPage;

class DemoApplication final : public IZanApplication, public IZanUIComponentButtonListener {
public:
    // Button tags.
    static constexpr int kNext = 1;
    static constexpr int kBack = 2;
    static constexpr int kOpenDialog = 3;
    static constexpr int kCloseDialog = 4;
    static constexpr int kOpenGallery = 5;
    static constexpr int kCloseGallery = 6;
    static constexpr int kNextGallery = 7;

    // The page shown first.
    static constexpr int kFirstHome = 0;
    static constexpr int kFirstGallery = 1;
    static constexpr int kFirstGalleryLists = 2;

    explicit DemoApplication(int firstPage)
        : m_firstPage(firstPage)
    {
    }

    void init() override;
    // The pages go while the display and the factory still exist, so their images return to the cache.
    void shutdown() override;
    void destroy() override { }
    void setActive(bool active) override { }
    void flashOverlay(DWORD fadeIn, DWORD hold, DWORD fadeOut) override { }

    void onClick(ZanUIComponentButton* button) override;

private:
    std::unique_ptr<DemoImages> m_images;
    int m_firstPage;
};
