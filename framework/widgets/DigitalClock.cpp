/*
 * Works out the time to show on each visible frame, compares it with the one last formatted, and
 * sets the child's text only when they differ or a refresh was asked for. The stopwatch is kept as
 * a start tick, with 0 for not started, and pausing shifts that tick instead of counting time
 * separately. Setters that change how the text is made raise m_refresh, since the time comparison
 * alone would miss them. The text child may be absent, so each use of it is guarded.
 */
#include "framework/widgets/DigitalClock.h"

#include "framework/ui/RedrawFlag.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/widgets/UIComponentText.h"

namespace {

// These are bits of the flags handed to GetTimeFormatW; update tests them to know which fields are
// visible.
constexpr DWORD kNoMinutesOrSeconds = 1;
constexpr DWORD kNoSeconds = 2;
constexpr int kBufferLength = 20;

} // namespace

DigitalClock::DigitalClock(ZanUIDisplay* display, ZanUIComponentFactory* factory)
    : ZanUIComponent(display)
{
    if (factory == nullptr) return;
    ZanUIComponentDesc desc;
    desc.kind = ZanUIComponentDesc::kText;
    desc.alignment = kAlignLeft | kAlignTop;
    ZanUIComponent* text = nullptr;
    if (FAILED(factory->createComponent(desc, &text, false)) || text == nullptr) return;
    // The cast relies on the kText kind asked for above.
    m_text = static_cast<UIComponentText*>(text);
    m_text->setBackgroundRendering(false);
    addChild(m_text);
}

SYSTEMTIME DigitalClock::timeToShow()
{
    // While paused the last shown time is returned, so the comparison in update finds no change.
    if (m_paused) return m_shown;
    SYSTEMTIME time {};
    if (m_mode == kModeWallClock) {
        GetLocalTime(&time);
        return time;
    }
    DWORD now = GetTickCount();
    if (m_startTick == 0) m_startTick = now;
    // Unsigned: right across the counter's wrap.
    DWORD elapsed = now - m_startTick;
    // Only hour, minute and second are replaced. 3,725,000 ms gives 1:02:05, and after 24 hours
    // the hour starts again at 0.
    time = m_shown;
    time.wHour = static_cast<WORD>((elapsed / 3600000) % 24);
    time.wMinute = static_cast<WORD>((elapsed % 3600000) / 60000);
    time.wSecond = static_cast<WORD>((elapsed % 60000) / 1000);
    return time;
}

void DigitalClock::update(LayerLists& lists)
{
    if (testFlags(kFlagVisible) && m_text) {
        SYSTEMTIME time = timeToShow();
        // A hidden field cannot make a difference: with the default flags 10:15:07 and 10:15:59
        // count as the same, and 10:16:00 does not.
        bool same = time.wHour == m_shown.wHour
            && (time.wMinute == m_shown.wMinute || (m_flags & kNoMinutesOrSeconds))
            && (time.wSecond == m_shown.wSecond || (m_flags & (kNoMinutesOrSeconds | kNoSeconds)));
        if (m_refresh || !same) {
            wchar_t buffer[kBufferLength] = {};
            // The buffer includes the terminating null, so a longer text makes the call fail.
            // m_shown and m_refresh then stay as they are, and a pending refresh is tried again on
            // the next frame.
            if (GetTimeFormatW(m_locale, m_flags, &time, m_format ? m_format->c_str() : nullptr, buffer, kBufferLength)
                > 0) {
                m_text->setText(buffer, false);
                m_shown = time;
                m_refresh = false;
            }
        }
    }
    ZanUIComponent::update(lists);
}

void DigitalClock::setLayer(UINT layer)
{
    if (m_text) m_text->setLayer(layer);
    ZanUIComponent::setLayer(layer);
    setRedrawNeeded(true);
}

void DigitalClock::setSize(LONG width, LONG height)
{
    if (m_text) m_text->setSize(width, height);
    ZanUIComponent::setSize(width, height);
    setRedrawNeeded(true);
}

void DigitalClock::setAlignment(UINT flags)
{
    if (m_text) m_text->setAlignment(flags);
    ZanUIComponent::setAlignment(flags);
    setRedrawNeeded(true);
}

void DigitalClock::setColour(LONG red, LONG green, LONG blue)
{
    if (m_text) m_text->setColour(red, green, blue);
}

void DigitalClock::setAlpha(LONG alpha)
{
    if (m_text) m_text->setAlpha(alpha);
    m_alpha = alpha;
}

void DigitalClock::setColourRgb(DWORD rgb)
{
    if (m_text) m_text->setColour(rgb);
}

void DigitalClock::setFont(LONG size, const std::wstring& face, bool bold, bool italic, bool underline, bool strikeOut)
{
    if (m_text) m_text->setFont(size, face, bold, italic, underline, strikeOut);
    m_refresh = true;
}

void DigitalClock::setFormat(LCID locale, DWORD flags, const wchar_t* format)
{
    m_locale = locale;
    m_flags = flags;
    // The format is copied, so the caller's string need not outlive the call; no value leads to a
    // null format in update.
    m_format = format ? std::optional<std::wstring>(format) : std::nullopt;
    m_refresh = true;
}

void DigitalClock::setMode(int mode)
{
    if (mode == m_mode) return;
    m_mode = mode;
    // The mode must be set first, because resetStopwatch does nothing in any other mode.
    if (mode == kModeStopwatch) resetStopwatch();
}

void DigitalClock::setPaused(bool paused)
{
    if (m_mode != kModeStopwatch || paused == m_paused) return;
    m_paused = paused;
    DWORD now = GetTickCount();
    if (paused) {
        // Started at 1000, paused at 5000 and resumed at 8000, the start moves to 4000, so the
        // elapsed time is still 4000 ms. A stopwatch that has not started keeps its 0 and begins
        // on its next frame.
        m_pauseTick = now;
    } else if (m_startTick != 0 && static_cast<LONG>(now - m_pauseTick) > 0) {
        // The pause does not count.
        m_startTick += now - m_pauseTick;
    }
    m_refresh = true;
}

void DigitalClock::resetStopwatch()
{
    if (m_mode != kModeStopwatch) return;
    m_startTick = 0;
    m_refresh = true;
}

void DigitalClock::setShadowOffset(LONG dx, LONG dy)
{
    if (m_text) m_text->setShadowOffset(dx, dy);
}

void DigitalClock::setShadowColour(COLORREF colour)
{
    if (m_text) m_text->setShadowColour(colour);
}

void DigitalClock::setTextAlignment(int alignment)
{
    if (m_text) m_text->setTextAlignment(alignment);
}
