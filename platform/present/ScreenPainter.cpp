/*
 * Paints the two strips into a canvas from the layout, the time and the menu bar snapshot it is
 * given. Both paint methods fill the background and hairline first and add text only if a font
 * could be opened, so a device without one still gets its strips. The font is the only state kept
 * between calls.
 */
#include "present/ScreenPainter.h"

#include <cwchar>

namespace velmora::platform {

namespace {

constexpr int s_clockSize = 22;
constexpr int s_labelSize = 22;
constexpr LONG s_margin = 16;

// The baseline that centres text of that pixel size vertically in the area.
LONG centredBaseline(const RECT& area, int pixelSize)
{
    // Takes letters to be three quarters of the pixel size high. For an area from 0 to 40 and size
    // 22 that is 16, so the baseline is (40 + 16) / 2 = 28, with 12 pixels free above and below.
    return area.top + (area.bottom - area.top + pixelSize * 3 / 4) / 2;
}

} // namespace

FontFace* ScreenPainter::font()
{
    if (!m_fontTried) {
        // Set before the attempt, so a failed lookup is remembered and not repeated at every
        // paint.
        m_fontTried = true;
        m_font = FontFace::openDefault();
    }
    return m_font.get();
}

void ScreenPainter::paintStatusStrip(Canvas& canvas, const ScreenLayout& layout, const SYSTEMTIME& now)
{
    const RECT& strip = layout.statusStrip;
    canvas.fill(strip, s_statusBackground);
    canvas.fill(RECT { strip.left, strip.bottom - 1, strip.right, strip.bottom }, s_hairline);
    FontFace* face = font();
    if (face == nullptr) return;
    wchar_t clock[8];
    // The remainders keep both numbers to two digits, so the text is five characters and fits the
    // buffer with its terminator.
    std::swprintf(clock, sizeof clock / sizeof clock[0], L"%02u:%02u", static_cast<unsigned>(now.wHour) % 100u,
        static_cast<unsigned>(now.wMinute) % 100u);
    LONG width = face->measure(clock, s_clockSize);
    face->draw(canvas, clock, strip.right - s_margin - width, centredBaseline(strip, s_clockSize), s_clockSize, s_text);
}

void ScreenPainter::paintSoftKeyStrip(
    Canvas& canvas, const ScreenLayout& layout, const std::optional<MenuBarSnapshot>& bar)
{
    const RECT& strip = layout.softKeyStrip;
    canvas.fill(strip, s_softKeyBackground);
    canvas.fill(RECT { strip.left, strip.top, strip.right, strip.top + 1 }, s_hairline);
    if (!bar || bar->buttons.empty()) return;
    // The buttons share the strip equally, as the menu bar counts its clicks.
    LONG count = static_cast<LONG>(bar->buttons.size());
    LONG width = strip.right - strip.left;
    for (LONG index = 0; index < count; ++index) {
        // Multiplying before dividing spreads the rounding: 320 pixels for three buttons give
        // edges at 0, 106, 213 and 320, with no gap or overlap.
        RECT area { strip.left + width * index / count, strip.top + 1, strip.left + width * (index + 1) / count,
            strip.bottom };
        if (index > 0) canvas.fill(RECT { area.left, area.top + 10, area.left + 1, area.bottom - 10 }, s_hairline);
        paintLabel(canvas, area, bar->buttons[static_cast<size_t>(index)]);
    }
}

void ScreenPainter::paintLabel(Canvas& canvas, const RECT& area, const MenuBarButton& button)
{
    FontFace* face = font();
    // A hidden or empty button draws nothing but keeps its share of the strip, so its neighbour
    // does not move.
    if (face == nullptr || (button.state & TBSTATE_HIDDEN) || button.text.empty()) return;
    std::wstring text = face->fitted(button.text, s_labelSize, area.right - area.left - 2 * s_margin);
    LONG width = face->measure(text, s_labelSize);
    LONG left = area.left + (area.right - area.left - width) / 2;
    face->draw(
        canvas, text, left, centredBaseline(area, s_labelSize), s_labelSize, button.pressable() ? s_text : s_greyText);
}

} // namespace velmora::platform
