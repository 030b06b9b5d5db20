// The wall-clock time or a stopwatch as a text, formatted by GetTimeFormatW. The text is drawn again only when a
// field it shows changes (with the default flags once a minute). The stopwatch starts on its first frame after a
// reset and does not count its pauses.
#pragma once

#include "framework/ui/ZanUIComponent.h"

#include <optional>
#include <platform/kernel.h>
#include <platform/time.h>
#include <platform/wingdi.h>
#include <string>

class UIComponentText;
class ZanUIComponentFactory;

class DigitalClock : public ZanUIComponent {
public:
    static constexpr int kModeWallClock = 0;
    static constexpr int kModeStopwatch = 1;

    // The text child comes from the factory; without it the clock draws nothing.
    DigitalClock(ZanUIDisplay* display, ZanUIComponentFactory* factory);

    void update(LayerLists& lists) override;
    void setLayer(UINT layer) override;
    void setSize(LONG width, LONG height) override;
    void setAlignment(UINT flags) override;
    void setColour(LONG red, LONG green, LONG blue) override;
    void setAlpha(LONG alpha) override;

    // 0xRRGGBB.
    virtual void setColourRgb(DWORD rgb);
    virtual void setFont(LONG size, const std::wstring& face, bool bold, bool italic, bool underline, bool strikeOut);
    // A null format takes the locale's.
    virtual void setFormat(LCID locale, DWORD flags, const wchar_t* format);
    virtual void setMode(int mode);
    virtual void setPaused(bool paused);
    virtual void resetStopwatch();
    virtual void setShadowOffset(LONG dx, LONG dy);
    virtual void setShadowColour(COLORREF colour);
    virtual void setTextAlignment(int alignment);

    UIComponentText* getText() const { return m_text; }
    const SYSTEMTIME& getShownTime() const { return m_shown; }

protected:
    ~DigitalClock() override = default;

private:
    SYSTEMTIME timeToShow();

    UIComponentText* m_text = nullptr;
    LCID m_locale = 1024;
    DWORD m_flags = 2;
    std::optional<std::wstring> m_format;
    int m_mode = kModeWallClock;
    bool m_paused = false;
    bool m_refresh = true;
    SYSTEMTIME m_shown {};
    DWORD m_startTick = 0;
    DWORD m_pauseTick = 0;
};
