// A page of the demo: a background filling the window and image buttons on it. Pages slide between each other;
// a fading page fades in over the page it was opened from, which stays where it is.
#pragma once

#include "framework/host/Page.h"

#include <map>
#include <string>
#include <vector>

class IZanUIComponentButtonListener;
class ZanUIComponentButton;
class ZanUIComponentFactory;
class ZanUIInputManager;
class ZanUINodeSprite;

class DemoPage final : public Page {
public:
    struct Colours {
        unsigned top;
        unsigned bottom;
        int alpha;
    };
    // Where the page slides to and from: the transition type towards each other page; a page not named fades.
    using Transitions = std::map<std::wstring, int>;

    DemoPage(ZanUIDisplay* display, ZanUIEffectManager* effects, PageManager* pages, const std::wstring& name,
        Colours colours, Transitions entering, Transitions leaving, bool fading);

    // A button centred at (x, y) from the window's centre, reporting to the listener with the tag.
    void addButton(ZanUIInputManager* input, ZanUIComponentFactory* factory, const wchar_t* label, LONG x, LONG y,
        int tag, IZanUIComponentButtonListener* listener);

    void onEnter(PageParams params) override;
    void onLeave() override;
    int getTransitionType(const std::wstring& from, const std::wstring& to) override;
    void onFadeInEvent(int event, ZanUIEffect* effect) override;
    void onFadeOutEvent(int event, ZanUIEffect* effect) override;
    void onShown() override;
    void onHidden() override;
    // The background and the buttons follow the page's alpha.
    void setAlpha(LONG alpha) override;

private:
    ~DemoPage() override = default;

    ZanUINodeSprite* m_background = nullptr;
    int m_backgroundAlpha;
    std::vector<ZanUIComponentButton*> m_buttons;
    Transitions m_entering;
    Transitions m_leaving;
    bool m_fading;
};
