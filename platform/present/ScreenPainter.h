// Draws what the platform itself shows on the device screen: the status strip with the clock, and the soft-key
// strip with the menu bar's two labels, enabled or grey.
#pragma once

#include "platform/menubar.h"
#include "platform/time.h"
#include "present/Canvas.h"
#include "present/FontFace.h"
#include "present/ScreenLayout.h"

#include <memory>
#include <optional>

namespace velmora::platform {

class ScreenPainter {
public:
    // The colours of the strips; the main window region is black until the main window's frame is put in.
    static constexpr std::uint32_t s_statusBackground = 0x0B0F0D;
    static constexpr std::uint32_t s_softKeyBackground = 0x141B17;
    static constexpr std::uint32_t s_hairline = 0x2E3D33;
    static constexpr std::uint32_t s_text = 0xF2F5F3;
    static constexpr std::uint32_t s_greyText = 0x5E6A63;

    void paintStatusStrip(Canvas& canvas, const ScreenLayout& layout, const SYSTEMTIME& now);
    void paintSoftKeyStrip(Canvas& canvas, const ScreenLayout& layout, const std::optional<MenuBarSnapshot>& bar);

private:
    // The font is looked up when the first text is drawn, so a headless program that is never asked for a
    // frame does not load it.
    FontFace* font();
    void paintLabel(Canvas& canvas, const RECT& area, const MenuBarButton& button);

    std::unique_ptr<FontFace> m_font;
    bool m_fontTried = false;
};

} // namespace velmora::platform
