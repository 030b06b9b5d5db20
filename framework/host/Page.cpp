/*
 * Gives a screen its place for each orientation, its slide and fade transitions and its content
 * state. A transition is one interpolation effect: play creates it, its events come back through
 * TransitionCallback to a handler, and the handler moves, shows or hides the page and tells the
 * listener. At most one is current, in m_transition, and a new one first brings the old to its
 * end. Content is only marked at first; toggleContent later does the loading and unloading, which
 * passes down to child pages.
 */
#include "framework/host/Page.h"

#include "framework/base/CriticalSectionLock.h"
#include "framework/host/PageManager.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUIInterpolationEffect.h"

#include <utility>

namespace {

// Tells placeAt which coordinate the effect's value stands for; slides not listed here move
// horizontally.
bool isVertical(int type)
{
    return type == Page::kSlideInFromBelow || type == Page::kSlideInFromBelowLater || type == Page::kSlideInFromAbove
        || type == Page::kSlideOutUp || type == Page::kSlideOutDown;
}

} // namespace

// Calls the page's handler of the transition's kind; the page forgets a transition that finished first, whatever
// that handler (a screen's own) does.
class Page::TransitionCallback final : public IZanUIEffectCallback {
public:
    TransitionCallback(Page* page, Handler handler)
        : m_page(page)
        , m_handler(handler)
    {
    }

    void onEffectEvent(int event, ZanUIEffect* effect) override
    {
        // Cleared before the handler runs, so a handler may start the next transition. The
        // comparison keeps a newer transition when an older effect finishes late.
        if (event == kFinished && effect == m_page->m_transition) m_page->m_transition = nullptr;
        (m_page->*m_handler)(event, effect);
    }

private:
    Page* m_page;
    Handler m_handler;
};

Page::Page(ZanUIDisplay* display, ZanUIEffectManager* effects, PageManager* pages)
    : UIFocusableComponent(display)
    , m_effects(effects)
    , m_pages(pages)
{
    InitializeCriticalSection(&m_lock);
}

Page::~Page()
{
    DeleteCriticalSection(&m_lock);
}

void Page::detach()
{
    // A parent removes the page, and a page without one releases itself. Nothing of the page is
    // touched after either call, as it may be gone.
    if (ZanUINode* parent = getParent()) {
        parent->removeChild(this, true);
        return;
    }
    release();
}

void Page::release()
{
    // The transition's next event would find the page gone, and so would the page manager.
    if (m_transition) m_transition->stop();
    m_transition = nullptr;
    // Done while the page is still whole, before the base class releases it.
    if (m_pages) m_pages->unregisterPage(this);
    UIFocusableComponent::release();
}

void Page::setLandscapeOrigin(LONG x, LONG y)
{
    m_landscapeX = x;
    m_landscapeY = y;
}

void Page::setPortraitOrigin(LONG x, LONG y)
{
    m_portraitX = x;
    m_portraitY = y;
}

void Page::origin(LONG* x, LONG* y) const
{
    // Without a display the portrait origin is used.
    bool landscape = getDisplay() && getDisplay()->isLandscape();
    *x = landscape ? m_landscapeX : m_portraitX;
    *y = landscape ? m_landscapeY : m_portraitY;
}

bool Page::setTransitionListener(IPageTransitionEventListener* listener)
{
    bool hadOne = m_transitionListener != nullptr;
    m_transitionListener = listener;
    return hadOne;
}

int Page::getTransitionType(const std::wstring& from, const std::wstring& to)
{
    // Both names are ignored here: every change of page gets the same slide.
    return kSlideInFromRight;
}

void Page::playSlide(int type)
{
    playTransition(type);
}

void Page::playFade(int type)
{
    playTransition(type);
}

void Page::playTransition(int type)
{
    LONG x0 = 0;
    LONG y0 = 0;
    origin(&x0, &y0);
    // Slides start or end one full page size from the origin. For a page 480 wide at x 0, sliding
    // in from the right runs from 480 to 0 and sliding out to the left from 0 to -480.
    LONG width = getWidth();
    LONG height = getHeight();
    constexpr int kSlideCurve = ZanUIInterpolationEffect::kCurveFourthOut;
    constexpr int kFadeCurve = ZanUIInterpolationEffect::kCurveLinear;
    switch (type) {
    case kSlideInFromBelow:
        return play(type, &Page::onSlideInEvent, y0 + height, y0, 0, kSlideCurve);
    case kSlideInFromBelowLater:
        // The delay equals the length of one transition, so this slide begins when another one
        // started at the same moment ends.
        return play(type, &Page::onSlideInEvent, y0 + height, y0, kTransitionTime, kSlideCurve);
    case kSlideInFromAbove:
        return play(type, &Page::onSlideInEvent, y0 - height, y0, 0, kSlideCurve);
    case kSlideInFromLeft:
        return play(type, &Page::onSlideInEvent, x0 - width, x0, 0, kSlideCurve);
    case kSlideInFromRight:
        return play(type, &Page::onSlideInEvent, x0 + width, x0, 0, kSlideCurve);
    case kSlideOutUp:
        return play(type, &Page::onSlideOutEvent, y0, y0 - height, 0, kSlideCurve);
    case kSlideOutDown:
        return play(type, &Page::onSlideOutEvent, y0, y0 + height, 0, kSlideCurve);
    case kSlideOutRight:
        return play(type, &Page::onSlideOutEvent, x0, x0 + width, 0, kSlideCurve);
    case kSlideOutLeft:
        return play(type, &Page::onSlideOutEvent, x0, x0 - width, 0, kSlideCurve);
    case kFadeIn:
        // Fades run between 0 and kFixedOne instead of between positions, and at an even pace.
        return play(type, &Page::onFadeInEvent, 0, kFixedOne, 0, kFadeCurve);
    case kFadeOut:
        return play(type, &Page::onFadeOutEvent, kFixedOne, 0, 0, kFadeCurve);
    default:
        // An unknown type leaves a running transition alone, since play is not reached.
        return;
    }
}

void Page::play(int type, Handler handler, LONG from, LONG to, DWORD delay, int curve)
{
    // The old transition reaches its end value and sends its finished event before the new one
    // exists, so the listener's calls stay paired. This happens even when there is no effect
    // manager.
    finishTransition();
    if (m_effects == nullptr) return;
    auto* callback = new TransitionCallback(this, handler);
    ZanUIInterpolationEffect* effect = nullptr;
    if (FAILED(m_effects->createInterpolationEffect(callback, &effect))) {
        // No effect was made to use the callback, so it is freed here.
        delete callback;
        return;
    }
    // The slide handlers read the type back from this tag to choose the axis.
    effect->setUserTag(static_cast<DWORD>(type));
    effect->setupSingle(from, to, kTransitionTime, delay, ZanUIInterpolationEffect::kModeLinear, curve);
    // Stored before the effect is added, so that its events already find it as the page's
    // transition.
    m_transition = effect;
    m_effects->add(effect, nullptr);
}

void Page::finishTransition()
{
    // Emptied first, because the last step calls handlers, and one that starts or stops a
    // transition must not meet this one again.
    ZanUIInterpolationEffect* running = std::exchange(m_transition, nullptr);
    if (running == nullptr || running->isFinished()) return;
    // A step at its end time: started when it had not yet, the end value, finished.
    running->stepAt(running->getEndTime());
}

void Page::onSlideInEvent(int event, ZanUIEffect* effect)
{
    switch (event) {
    case IZanUIEffectCallback::kValueChanged:
        placeAt(static_cast<int>(effect->getUserTag()), effect->getValue(0));
        break;
    case IZanUIEffectCallback::kStarted:
        // The page becomes visible only when the effect starts, so a delayed slide keeps it as it
        // was during the delay.
        setFlags(kFlagVisible, false);
        notifyStarted();
        break;
    case IZanUIEffectCallback::kFinished:
        // The page's own hook runs before the listener hears of the end; sliding out keeps the
        // same order.
        onShown();
        notifyFinished();
        break;
    }
}

void Page::onSlideOutEvent(int event, ZanUIEffect* effect)
{
    switch (event) {
    case IZanUIEffectCallback::kValueChanged:
        placeAt(static_cast<int>(effect->getUserTag()), effect->getValue(0));
        break;
    case IZanUIEffectCallback::kStarted:
        notifyStarted();
        break;
    case IZanUIEffectCallback::kFinished:
        // Hidden only at the end, so the page can be seen while it moves out.
        clearFlags(kFlagVisible, false);
        onHidden();
        notifyFinished();
        break;
    }
}

void Page::placeAt(int type, LONG value)
{
    LONG x0 = 0;
    LONG y0 = 0;
    // The coordinate that does not move is read anew at each step, so it follows a change of
    // orientation.
    origin(&x0, &y0);
    if (isVertical(type)) {
        setPosition(x0, value, 0);
    } else {
        setPosition(value, y0, 0);
    }
}

void Page::notifyStarted()
{
    if (m_transitionListener) m_transitionListener->onTransitionStarted(m_name);
}

void Page::notifyFinished()
{
    if (m_transitionListener) m_transitionListener->onTransitionFinished(m_name);
}

void Page::leavePageWithTransition()
{
    std::wstring entered;
    // The page manager already names the next page here; without a manager the name stays empty.
    if (m_pages) m_pages->getCurrentPageName(&entered);
    int type = getTransitionType(m_name, entered);
    // A page that fades in opens over this one, which stays as it is.
    if (type != kFadeIn && type != kFadeOut) playSlide(type);
    // Input is switched off whether or not a slide was played.
    disableInput();
}

template <typename Visit> void Page::forChildPages(Visit visit)
{
    // Visits direct children only and skips those that are not pages; deeper pages are reached
    // when the visited page does the same.
    for (int index = 0; index < getChildCount(); ++index)
        if (auto* page = dynamic_cast<Page*>(getChild(index))) visit(page);
}

void Page::markForUnload()
{
    CriticalSectionLock lock(m_lock);
    // Only a mark: the content stays until toggleContent unloads it and loads it again.
    m_contentState = kContentMarkedForReload;
}

void Page::markForLoad()
{
    CriticalSectionLock lock(m_lock);
    m_contentState = kContentNotLoaded;
}

LONG Page::getContentState() const
{
    CriticalSectionLock lock(m_lock);
    return m_contentState;
}

void Page::toggleContent()
{
    // Unloading sets the state to not loaded, so the next line loads at once and a marked page is
    // reloaded in one call. Content that is loaded and unmarked passes both tests untouched.
    if (getContentState() == kContentMarkedForReload) unloadContent();
    if (getContentState() == kContentNotLoaded) loadContent();
}

void Page::unloadContent()
{
    {
        // The lock covers only the page's own state and is released before the children are
        // visited, so this page's lock is not held while theirs are taken.
        CriticalSectionLock lock(m_lock);
        m_contentState = kContentNotLoaded;
    }
    forChildPages([](Page* page) { page->unloadContent(); });
}

void Page::loadContent()
{
    {
        CriticalSectionLock lock(m_lock);
        // The page counts as loaded before its children have loaded.
        m_contentState = kContentLoaded;
    }
    forChildPages([](Page* page) { page->loadContent(); });
}
