// The base of every screen: a focusable component that the page manager shows by its name, with the screens'
// transitions, a 250 ms slide in one of nine directions or a 250 ms fade, and a simple content protocol.
//
// Transition types (x0, y0: the origin of the present orientation; y grows downwards):
//   0 slide in from below, 1 the same after 250 ms, 2 from above, 3 from the left, 4 from the right;
//   5 slide out upwards, 6 downwards, 7 to the right, 8 to the left; 9 fade in, 10 fade out.
// Slides ease out (curve 5), fades are linear. One transition runs at a time: a new one first brings the running
// one to its end, with its finished events, so every transition listener hears a finished for each started.
#pragma once

#include "framework/host/IPageTransitionEventListener.h"
#include "framework/host/IUIPage.h"
#include "framework/ui/UIFocusableComponent.h"

#include <platform/kernel.h>
#include <string>

class PageManager;
class ZanUIEffect;
class ZanUIEffectManager;
class ZanUIInterpolationEffect;

class Page : public UIFocusableComponent, public IUIPage {
public:
    static constexpr int kSlideInFromBelow = 0;
    static constexpr int kSlideInFromBelowLater = 1;
    static constexpr int kSlideInFromAbove = 2;
    static constexpr int kSlideInFromLeft = 3;
    static constexpr int kSlideInFromRight = 4;
    static constexpr int kSlideOutUp = 5;
    static constexpr int kSlideOutDown = 6;
    static constexpr int kSlideOutRight = 7;
    static constexpr int kSlideOutLeft = 8;
    static constexpr int kFadeIn = 9;
    static constexpr int kFadeOut = 10;
    static constexpr DWORD kTransitionTime = 250;

    // Content states.
    static constexpr LONG kContentNotLoaded = 0;
    static constexpr LONG kContentMarkedForReload = 1;
    static constexpr LONG kContentLoaded = 2;

    // The effect manager runs the transitions; the page manager names the page being entered when this one
    // leaves, and forgets this page when it goes. The page manager outlives its pages.
    Page(ZanUIDisplay* display, ZanUIEffectManager* effects, PageManager* pages);

    void setName(const std::wstring& name) { m_name = name; }
    std::wstring getName() const override { return m_name; }
    // Takes the page from its parent and destroys it.
    void detach() override;
    // Stops a running transition and leaves the page manager, then releases the subtree.
    void release() override;

    virtual void setLandscapeOrigin(LONG x, LONG y);
    virtual void setPortraitOrigin(LONG x, LONG y);
    virtual void onSlideInEvent(int event, ZanUIEffect* effect);
    virtual void onSlideOutEvent(int event, ZanUIEffect* effect);
    virtual void onFadeInEvent(int event, ZanUIEffect* effect) { }
    virtual void onFadeOutEvent(int event, ZanUIEffect* effect) { }
    // Whether a listener was set before; null is allowed.
    virtual bool setTransitionListener(IPageTransitionEventListener* listener);
    virtual IPageTransitionEventListener* getTransitionListener() const { return m_transitionListener; }
    // The transition this page plays between two pages: a slide in from the right unless overridden.
    virtual int getTransitionType(const std::wstring& from, const std::wstring& to);
    // Types 0 to 8, and 9 and 10; any other type plays nothing.
    virtual void playSlide(int type);
    virtual void playFade(int type);
    virtual void onHidden() { }
    virtual void onShown() { }
    // Reloads content marked for it, loads content not loaded; loaded content stays.
    virtual void toggleContent();
    virtual void unloadContent();
    virtual void loadContent();
    virtual void markForUnload();
    virtual void markForLoad();

    LONG getContentState() const;
    // The transition that runs, or null.
    ZanUIInterpolationEffect* getTransition() const { return m_transition; }

protected:
    ~Page() override;

    // The leave of pages that need nothing more: plays the slide towards the page being entered (none when that
    // one fades in over this page) and takes input away from the page.
    void leavePageWithTransition();
    PageManager* getPageManager() const { return m_pages; }
    ZanUIEffectManager* getEffectManager() const { return m_effects; }

private:
    class TransitionCallback;
    using Handler = void (Page::*)(int event, ZanUIEffect* effect);

    void playTransition(int type);
    void play(int type, Handler handler, LONG from, LONG to, DWORD delay, int curve);
    void placeAt(int type, LONG value);
    void origin(LONG* x, LONG* y) const;
    void notifyStarted();
    void notifyFinished();
    // The running transition brought to its end at once.
    void finishTransition();
    template <typename Visit> void forChildPages(Visit visit);

    std::wstring m_name;
    LONG m_portraitX = 0;
    LONG m_portraitY = 0;
    LONG m_landscapeX = 0;
    LONG m_landscapeY = 0;
    IPageTransitionEventListener* m_transitionListener = nullptr;
    LONG m_contentState = kContentNotLoaded;
    mutable CRITICAL_SECTION m_lock;
    ZanUIEffectManager* m_effects;
    PageManager* m_pages;
    ZanUIInterpolationEffect* m_transition = nullptr;
};
