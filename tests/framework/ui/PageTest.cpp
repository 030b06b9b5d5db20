// Pages and their transitions on the real effect manager and the test clock: slides into place, the delayed
// slide, rotation during a slide, quick page changes within one transition time, and the content protocol.
#include "framework/host/Page.h"

#include "WidgetTestScene.h"
#include "framework/host/PageManager.h"
#include "framework/ui/ZanUIInterpolationEffect.h"

#include <gmock/gmock.h>
#include <map>
#include <string>
#include <vector>

namespace {

using ::testing::UnorderedElementsAre;
using velmora::test::WidgetTestScene;
using Log = std::vector<std::wstring>;

// Slides in from the right and out to the left, except towards "dialog", which fades in over it.
class SlidingPage final : public Page {
public:
    SlidingPage(
        ZanUIDisplay* display, ZanUIEffectManager* effects, PageManager* pages, const std::wstring& name, Log& log)
        : Page(display, effects, pages)
        , m_log(log)
    {
        setName(name);
        setSize(fixedFromInt(480), fixedFromInt(536));
        // Hidden from the start; it is the transition that shows the page once it begins.
        clearFlags(kFlagVisible, false);
    }

    void onEnter(PageParams params) override
    {
        std::wstring previous;
        // On the first page change this call fails and the name stays empty. That does no harm,
        // because the choice of transition below looks only at the target.
        getPageManager()->getPreviousPageName(&previous);
        playSlide(getTransitionType(previous, getName()));
        enableInput();
    }
    void onLeave() override { leavePageWithTransition(); }
    int getTransitionType(const std::wstring& from, const std::wstring& to) override
    {
        // This comes first and so applies to both sides: the dialog itself fades in, and a page
        // left for it gets the same answer, which makes it stay where it is instead of sliding
        // out.
        if (to == L"dialog") return kFadeIn;
        return to == getName() ? kSlideInFromRight : kSlideOutLeft;
    }
    // Fades are the page's own to show.
    void onFadeInEvent(int event, ZanUIEffect* effect) override
    {
        // The page turns visible only with the start of the effect, and its alpha then follows the
        // effect's first value. The end has to call onShown() here, as a slide would have it
        // called.
        if (event == IZanUIEffectCallback::kStarted) setFlags(kFlagVisible, false);
        if (event == IZanUIEffectCallback::kValueChanged) setAlpha(effect->getValue(0));
        if (event == IZanUIEffectCallback::kFinished) onShown();
    }
    void onShown() override { m_log.push_back(getName() + L" shown"); }
    void onHidden() override { m_log.push_back(getName() + L" hidden"); }
    void loadContent() override
    {
        // Logged before the base class goes on to the children, so a parent's line comes before
        // those of its children.
        m_log.push_back(getName() + L" load");
        Page::loadContent();
    }
    void unloadContent() override
    {
        m_log.push_back(getName() + L" unload");
        Page::unloadContent();
    }

    LONG x() const
    {
        // The two coordinates that aren't wanted are passed as null. The result is in fixed point,
        // not in pixels.
        LONG value = 0;
        getPosition(&value, nullptr, nullptr);
        return value;
    }
    LONG y() const
    {
        LONG value = 0;
        getPosition(nullptr, &value, nullptr);
        return value;
    }
    bool visible() const { return testFlags(kFlagVisible); }

private:
    Log& m_log;
};

// Counts the transitions each page began and ended.
class TransitionCounter final : public IPageTransitionEventListener {
public:
    void onTransitionStarted(const std::wstring& page) override { ++started[page]; }
    void onTransitionFinished(const std::wstring& page) override
    {
        ++finished[page];
        // Checked at each end, so a finish without its start is caught at once and not only when
        // the totals are compared.
        EXPECT_LE(finished[page], started[page]) << "finished before started";
    }

    std::map<std::wstring, int> started;
    std::map<std::wstring, int> finished;
};

class PageTest : public WidgetTestScene {
protected:
    void SetUp() override
    {
        // Has to come first, because addPage() uses the display, the effects and the root.
        WidgetTestScene::SetUp();
        m_a = addPage(L"A");
        m_b = addPage(L"B");
    }

    SlidingPage* addPage(const std::wstring& name)
    {
        auto* page = new SlidingPage(m_display, m_effects, &m_pages, name, m_log);
        page->setTransitionListener(&m_counter);
        // The root takes the page over; the page manager is only told about it.
        m_root->addChild(page);
        EXPECT_TRUE(m_pages.registerPage(page));
        return page;
    }
    // Time passes in steps of 20 ms and is rounded up to whole steps: 250 would run 13 frames, or
    // 260 ms.
    void frames(DWORD milliseconds)
    {
        for (DWORD passed = 0; passed < milliseconds; passed += 20)
            frame(20);
    }
    Log take() { return std::exchange(m_log, {}); }

    PageManager m_pages;
    Log m_log;
    TransitionCounter m_counter;
    SlidingPage* m_a = nullptr;
    SlidingPage* m_b = nullptr;
};

TEST_F(PageTest, SlidesBringThePagesInAndOut)
{
    m_pages.goToPage(L"A");
    // Changing the page only starts the effect. Nothing is seen of it until the next frame.
    EXPECT_FALSE(m_a->visible());
    frame(20);
    EXPECT_TRUE(m_a->visible());
    EXPECT_GT(m_a->x(), 0);
    frames(300);
    EXPECT_EQ(m_a->x(), 0);
    EXPECT_EQ(take(), (Log { L"A shown" }));

    m_pages.goToPage(L"B");
    EXPECT_FALSE(m_a->isInputEnabled());
    frames(300);
    // One page width to the left, so the page is just out of sight.
    EXPECT_EQ(m_a->x(), -fixedFromInt(480));
    EXPECT_FALSE(m_a->visible());
    EXPECT_TRUE(m_b->visible());
    EXPECT_EQ(m_b->x(), 0);
    // Both slides end within the same stretch of frames, and which one reports first is left open.
    EXPECT_THAT(take(), UnorderedElementsAre(L"A hidden", L"B shown"));
    EXPECT_EQ(m_counter.started, m_counter.finished);
}

TEST_F(PageTest, BackAndForthWithinOneTransitionTime)
{
    m_pages.goToPage(L"A");
    frames(300);
    take();
    // A to B and back to A before either slide is over.
    m_pages.goToPage(L"B");
    frames(100);
    m_pages.goToPage(L"A");
    // The interrupted slides ended at once, with their events.
    EXPECT_EQ(take(), (Log { L"B shown", L"A hidden" }));
    EXPECT_EQ(m_counter.started, m_counter.finished);
    frames(300);

    EXPECT_TRUE(m_a->visible());
    EXPECT_EQ(m_a->x(), 0);
    EXPECT_EQ(m_a->y(), 0);
    EXPECT_FALSE(m_b->visible());
    EXPECT_THAT(take(), UnorderedElementsAre(L"B hidden", L"A shown"));
    // A slid in, out and in again, which makes three; B slid in and out.
    EXPECT_EQ(m_counter.started, (std::map<std::wstring, int> { { L"A", 3 }, { L"B", 2 } }));
    EXPECT_EQ(m_counter.started, m_counter.finished);

    // Even quicker: three changes in one frame.
    m_pages.goToPage(L"B");
    // No frame runs between these calls, so slides are cut off before they have had one. Their
    // starts and ends must still match.
    m_pages.goToPage(L"A");
    m_pages.goToPage(L"B");
    frames(300);
    EXPECT_TRUE(m_b->visible());
    EXPECT_FALSE(m_a->visible());
    EXPECT_EQ(m_b->x(), 0);
    EXPECT_EQ(m_counter.started, m_counter.finished);
}

TEST_F(PageTest, DelayedSlideFollowsASlideOut)
{
    m_a->playSlide(Page::kSlideInFromBelowLater);
    // Still inside the delay: the page stays hidden and not even the start is reported. The 40 ms
    // that follow reach past it.
    frames(240);
    EXPECT_FALSE(m_a->visible());
    EXPECT_EQ(m_counter.started[L"A"], 0);
    frames(40);
    EXPECT_TRUE(m_a->visible());
    EXPECT_GT(m_a->y(), 0);
    frames(300);
    EXPECT_EQ(m_a->y(), 0);
}

TEST_F(PageTest, TurningDuringASlideUsesTheNewOrigin)
{
    m_a->setLandscapeOrigin(fixedFromInt(100), fixedFromInt(50));
    m_a->playSlide(Page::kSlideInFromBelow);
    frames(100);
    // This slide moves along y only, so x is at its portrait value of 0 the whole time and shows
    // the change of origin clearly.
    EXPECT_EQ(m_a->x(), 0);
    turn(true);
    frame(20);
    EXPECT_EQ(m_a->x(), fixedFromInt(100));
    frames(300);
    EXPECT_EQ(m_a->x(), fixedFromInt(100));
    turn(false);
}

TEST_F(PageTest, APageOpeningOverItLeavesItInPlace)
{
    SlidingPage* dialog = addPage(L"dialog");
    m_pages.goToPage(L"A");
    frames(300);
    m_pages.goToPage(L"dialog");
    // Null means that no slide was begun for the page underneath, though it did lose its input.
    EXPECT_EQ(m_a->getTransition(), nullptr);
    EXPECT_FALSE(m_a->isInputEnabled());
    frames(300);
    EXPECT_TRUE(m_a->visible());
    EXPECT_EQ(m_a->x(), 0);
    EXPECT_TRUE(dialog->visible());
    EXPECT_EQ(dialog->getAlpha(), kFixedOne);
    EXPECT_EQ(dialog->getTransition(), nullptr);

    // Its faded-in page leaves with a slide of its own after a while.
    frames(100);
    // Now the target is A, so the dialog picks the slide to the left, although it came in with a
    // fade.
    m_pages.goToPage(L"A");
    frames(300);
    EXPECT_FALSE(dialog->visible());
    EXPECT_TRUE(m_a->visible());
}

TEST_F(PageTest, ContentProtocol)
{
    // The child is only in the tree and not registered with the page manager; the content calls
    // reach it through its parent.
    auto* child = new SlidingPage(m_display, m_effects, &m_pages, L"child", m_log);
    m_a->addChild(child);
    m_a->toggleContent();
    EXPECT_EQ(take(), (Log { L"A load", L"child load" }));
    EXPECT_EQ(child->getContentState(), Page::kContentLoaded);
    m_a->toggleContent();
    EXPECT_EQ(take(), Log {});
    // Marking alone does nothing yet. The next toggle first unloads the whole subtree and then
    // loads it again, so no child loads before every page has unloaded.
    m_a->markForUnload();
    m_a->toggleContent();
    EXPECT_EQ(take(), (Log { L"A unload", L"child unload", L"A load", L"child load" }));
    EXPECT_EQ(m_a->getContentState(), Page::kContentLoaded);
}

TEST_F(PageTest, DetachedOrReleasedPagesLeaveThePageManager)
{
    m_pages.goToPage(L"A");
    frames(100);
    // The page is in the middle of its slide and is the current one, so it has to leave both the
    // effects and the page manager.
    m_a->detach();
    EXPECT_EQ(m_pages.findPage(L"A"), nullptr);
    std::wstring name;
    EXPECT_EQ(m_pages.getCurrentPageName(&name), E_FAIL);
    // Its transition is stopped: further frames do not reach it.
    frames(300);
    EXPECT_TRUE(m_pages.goToPage(L"B"));
    // Released right after its slide was started, before any frame has run. The release has to
    // take the page out of the manager without a detach() from the test.
    m_b->release();
    EXPECT_EQ(m_pages.findPage(L"B"), nullptr);
}

} // namespace
