/*
 * Builds a page from a gradient background and image buttons, and decides how it comes and goes.
 * The constructor and addButton set up the nodes; after that the page manager's calls drive it:
 * onEnter picks a transition type by the previous page's name and starts a slide or a fade. The
 * effect's events then come back to the fade handlers, which move the page's alpha and its visible
 * flag. setAlpha passes that alpha on to the background and to the buttons kept in m_buttons.
 */
#include "DemoPage.h"

#include "DemoImages.h"
#include "framework/host/PageManager.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUIEffect.h"
#include "framework/ui/ZanUINodeSprite.h"

#include <cstdio>
#include <string>

namespace {

// Buttons go one layer above their page's background, so a sliding page takes layers 2 and 3 and a
// fading page 6 and 7, which puts the fading page above the one it opens over.
constexpr UINT kPageLayer = 2;
constexpr UINT kFadingPageLayer = 6;
constexpr DWORD kCrossFade = 120;

LONG channel(unsigned rgb, int shift)
{
    // Multiplying by 257 spreads 8 bits over 16 with both ends exact: 0xFF becomes 0xFFFF, and
    // 0x80 becomes 0x8080.
    return static_cast<LONG>((rgb >> shift) & 0xFF) * 257;
}

void print(const std::wstring& page, const char* what)
{
    std::printf("page %ls %s\n", page.c_str(), what);
    // Flushed at once, so a program reading the output through a pipe sees each line as it
    // happens.
    std::fflush(stdout);
}

} // namespace

DemoPage::DemoPage(ZanUIDisplay* display, ZanUIEffectManager* effects, PageManager* pages, const std::wstring& name,
    Colours colours, Transitions entering, Transitions leaving, bool fading)
    : Page(display, effects, pages)
    , m_backgroundAlpha(colours.alpha)
    , m_entering(std::move(entering))
    , m_leaving(std::move(leaving))
    , m_fading(fading)
{
    setName(name);
    setSize(fixedFromInt(display->getWidth()), fixedFromInt(display->getHeight()));
    // The page starts hidden; the start event of a fade in makes it visible.
    clearFlags(kFlagVisible, false);
    m_background = new ZanUINodeSprite(display, nullptr);
    m_background->setSize(getWidth(), getHeight());
    m_background->setLayer(m_fading ? kFadingPageLayer : kPageLayer);
    LONG alpha = colours.alpha * 257;
    for (int corner : { ZanUINodeSprite::kTopLeft, ZanUINodeSprite::kTopRight }) {
        m_background->setCornerColour(
            corner, channel(colours.top, 16), channel(colours.top, 8), channel(colours.top, 0), alpha);
    }
    for (int corner : { ZanUINodeSprite::kBottomLeft, ZanUINodeSprite::kBottomRight }) {
        m_background->setCornerColour(
            corner, channel(colours.bottom, 16), channel(colours.bottom, 8), channel(colours.bottom, 0), alpha);
    }
    addChild(m_background);
}

void DemoPage::addButton(ZanUIInputManager* input, ZanUIComponentFactory* factory, const wchar_t* label, LONG x, LONG y,
    int tag, IZanUIComponentButtonListener* listener)
{
    auto* button = new ZanUIComponentButton(getDisplay(), input, getEffectManager(), factory);
    button->createSprites();
    button->loadImages(DemoImages::buttonImages(label));
    button->setPosition(fixedFromInt(x), fixedFromInt(y), 0);
    button->setLayer((m_fading ? kFadingPageLayer : kPageLayer) + 1);
    button->setTag(tag);
    button->setListener(listener);
    button->setCrossFadeDuration(kCrossFade);
    addFocusableChild(button);
    // Kept besides the child list because setAlpha has to reach each button.
    m_buttons.push_back(button);
}

// The page is asked in both directions: if it is the target, the entering table is searched by the
// page left behind, otherwise the leaving table by the page ahead. A name not in the table gives
// the plain fade for that direction.
int DemoPage::getTransitionType(const std::wstring& from, const std::wstring& to)
{
    bool entering = to == getName();
    const Transitions& table = entering ? m_entering : m_leaving;
    auto found = table.find(entering ? from : to);
    if (found != table.end()) return found->second;
    return entering ? kFadeIn : kFadeOut;
}

void DemoPage::onEnter(PageParams params)
{
    std::wstring previous;
    getPageManager()->getPreviousPageName(&previous);
    int type = getTransitionType(previous, getName());
    // A page that does not fade, and whose table gives only a fade type, starts no effect here.
    if (m_fading) {
        playFade(type);
    } else if (type != kFadeIn && type != kFadeOut) {
        playSlide(type);
    }
    enableInput();
}

void DemoPage::onLeave()
{
    if (!m_fading) {
        leavePageWithTransition();
        return;
    }
    playFade(kFadeOut);
    disableInput();
}

void DemoPage::onFadeInEvent(int event, ZanUIEffect* effect)
{
    switch (event) {
    case IZanUIEffectCallback::kStarted:
        // Alpha goes to zero before the page turns visible, so no frame shows it at its old alpha.
        setAlpha(0);
        setFlags(kFlagVisible, false);
        break;
    case IZanUIEffectCallback::kValueChanged:
        setAlpha(effect->getValue(0));
        break;
    case IZanUIEffectCallback::kFinished:
        onShown();
        break;
    }
}

void DemoPage::onFadeOutEvent(int event, ZanUIEffect* effect)
{
    if (event == IZanUIEffectCallback::kValueChanged) setAlpha(effect->getValue(0));
    if (event != IZanUIEffectCallback::kFinished) return;
    // The page is hidden before onHidden reports it.
    clearFlags(kFlagVisible, false);
    onHidden();
}

void DemoPage::onShown()
{
    print(getName(), "shown");
}

void DemoPage::onHidden()
{
    print(getName(), "hidden");
}

void DemoPage::setAlpha(LONG alpha)
{
    Page::setAlpha(alpha);
    // The background keeps its own translucency under the page's alpha: with a background alpha of
    // 128, a page alpha of 0x8000 (one half) gives 16448, half of 128 * 257.
    m_background->setAlpha(fixedMultiply(alpha, m_backgroundAlpha * 257));
    for (ZanUIComponentButton* button : m_buttons)
        button->setAlpha(alpha);
}
