// The image button under the stylus and the Enter key, on the test clock: events of each behaviour and click
// policy, the long press, the image each state shows, cross-fades, focus in a focusable parent and the textures
// it shares through the cache.
#include "WidgetTestScene.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/ui/ZanUINodeSprite.h"

#include <string>
#include <vector>

namespace {

using velmora::test::WidgetTestScene;
using Log = std::vector<std::string>;

// Turns the callbacks into words in one list, so a test checks their order as well as their
// number. The button and the long press time are not recorded.
class RecordingButtonListener final : public IZanUIComponentButtonListener {
public:
    void onClick(ZanUIComponentButton* button) override { log.push_back("click"); }
    void onStateChanged(ZanUIComponentButton* button, UINT state) override
    {
        log.push_back("state " + std::to_string(state));
    }
    void onPressed(ZanUIComponentButton* button) override { log.push_back("pressed"); }
    void onReleased(ZanUIComponentButton* button) override { log.push_back("released"); }
    void onReentered(ZanUIComponentButton* button) override { log.push_back("reentered"); }
    void onLeft(ZanUIComponentButton* button) override { log.push_back("left"); }
    void onLongPress(ZanUIComponentButton* button, DWORD time) override { log.push_back("long press"); }

    // Empties the log as it returns it, so the next check sees just the events since this one.
    Log take() { return std::exchange(log, {}); }

    Log log;
};

class ButtonTest : public WidgetTestScene {
protected:
    // The base comes first because the images need its display. A button that loads the same name
    // gets the same texture, so a test can tell by pointer which image is shown.
    void SetUp() override
    {
        WidgetTestScene::SetUp();
        m_normal = image(L"normal.png", 100, 50);
        m_on = image(L"on.png", 100, 50);
        m_focused = image(L"focused.png", 100, 50);
        m_disabled = image(L"disabled.png", 100, 50);
        m_label = image(L"label.png", 20, 10);
        m_landscapeNormal = image(L"landscape.png", 120, 40);
    }

    // A button at (100, 100) to (200, 150) with the given images.
    ZanUIComponentButton* addButton(const std::vector<std::wstring>& names, ZanUINode* parent = nullptr, LONG top = 100,
        ZanUIEffectManager* effects = nullptr)
    {
        // A null effects argument means the scene's own manager here, so a button without effects
        // has to be built by hand, as one test below does.
        auto* button = new ZanUIComponentButton(m_display, m_input, effects ? effects : m_effects, m_factory);
        button->createSprites();
        // Placed without a size: the button takes it from its images, 100 x 50 for normal.png.
        placeAt(button, 100, top, 0, 0);
        button->loadImages(names);
        button->enableInput();
        button->setListener(&m_listener);
        (parent ? parent : m_root)->addChild(button);
        // A frame in which no time passes brings the button into the scene without moving any fade
        // or hold time on.
        frame(0);
        return button;
    }
    // The names go by image slot: normal, on, focused, focused and on, disabled, label. The
    // landscape slots are left out.
    ZanUIComponentButton* addPlainButton(LONG top = 100)
    {
        return addButton(
            { L"normal.png", L"on.png", L"focused.png", L"", L"disabled.png", L"label.png" }, nullptr, top);
    }

    void down(LONG x, LONG y) { m_input->onPointerDown({ x, y }); }
    void move(LONG x, LONG y) { m_input->onPointerMove({ x, y }); }
    void up(LONG x, LONG y) { m_input->onPointerUp({ x, y }); }
    // Runs a frame after the press and another after the release, so the hold lasts one default
    // frame step.
    void tap(LONG x, LONG y)
    {
        down(x, y);
        frame();
        up(x, y);
        frame();
    }
    // The texture of the state sprite. During a cross-fade this is still the old image; the new
    // one is on another child until the fade ends.
    ZanUITexture* shown(ZanUIComponentButton* button) const { return button->getStateSprite()->getTexture(0); }

    // Shared by the buttons of a test, so an event from the wrong button shows up in the same log.
    RecordingButtonListener m_listener;
    ZanUITexture* m_normal = nullptr;
    ZanUITexture* m_on = nullptr;
    ZanUITexture* m_focused = nullptr;
    ZanUITexture* m_disabled = nullptr;
    ZanUITexture* m_label = nullptr;
    ZanUITexture* m_landscapeNormal = nullptr;
};

TEST_F(ButtonTest, PushButtonUnderTheStylus)
{
    ZanUIComponentButton* button = addPlainButton();
    EXPECT_EQ(button->getWidth(), fixedFromInt(100));
    EXPECT_EQ(shown(button), m_normal);

    down(150, 125);
    frame();
    EXPECT_EQ(m_listener.take(), (Log { "pressed" }));
    EXPECT_EQ(shown(button), m_on);
    // 250 is to the right of the box, which ends at 200. The press goes on, but the button looks
    // released until the stylus comes back.
    move(250, 125);
    frame();
    EXPECT_EQ(m_listener.take(), (Log { "left" }));
    EXPECT_EQ(shown(button), m_normal);
    move(160, 130);
    frame();
    EXPECT_EQ(m_listener.take(), (Log { "reentered" }));
    EXPECT_EQ(shown(button), m_on);
    up(160, 130);
    frame();
    EXPECT_EQ(m_listener.take(), (Log { "released", "click" }));
    EXPECT_EQ(shown(button), m_normal);

    // Released outside: no click.
    down(150, 125);
    // No frame runs between the press, the move and the release, and still the three events arrive
    // in order.
    move(150, 300);
    up(150, 300);
    frame();
    EXPECT_EQ(m_listener.take(), (Log { "pressed", "left", "released" }));
    EXPECT_EQ(button->getState(), 0u);

    // A press outside is not the button's.
    tap(99, 125);
    // x = 99 is one pixel to the left of the box.
    EXPECT_EQ(m_listener.take(), Log {});
}

// In push mode a tap reports "click"; in latch and toggle mode the new state is reported in its
// place. The policy moves that report before or after "released".
TEST_F(ButtonTest, ModesAndClickPolicies)
{
    struct Case {
        UINT mode;
        UINT policy;
        Log firstTap;
        Log secondTap;
        UINT finalState;
    };
    // A latch goes to 1 at the first tap and stays, so its second tap reports no state. A toggle
    // goes to 1 and back to 0.
    const Case cases[] = {
        { ZanUIComponentButton::kModePush, ZanUIComponentButton::kClickAtPress, { "pressed", "click", "released" },
            { "pressed", "click", "released" }, 0 },
        { ZanUIComponentButton::kModeLatch, ZanUIComponentButton::kClickAtRelease, { "pressed", "released", "state 1" },
            { "pressed", "released" }, 1 },
        { ZanUIComponentButton::kModeLatch, ZanUIComponentButton::kClickAtPress, { "pressed", "state 1", "released" },
            { "pressed", "released" }, 1 },
        { ZanUIComponentButton::kModeToggle, ZanUIComponentButton::kClickAtRelease,
            { "pressed", "released", "state 1" }, { "pressed", "released", "state 0" }, 0 },
        { ZanUIComponentButton::kModeToggle, ZanUIComponentButton::kClickAtPress, { "pressed", "state 1", "released" },
            { "pressed", "state 0", "released" }, 0 },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << entry.mode << " policy " << entry.policy);
        ZanUIComponentButton* button = addPlainButton();
        button->setMode(entry.mode);
        button->setClickPolicy(entry.policy);
        tap(150, 125);
        EXPECT_EQ(m_listener.take(), entry.firstTap);
        // The image follows the state, not the press: a push button is back at 0 here and shows
        // the normal image.
        EXPECT_EQ(shown(button), button->getState() == 1 ? m_on : m_normal);
        tap(150, 125);
        EXPECT_EQ(m_listener.take(), entry.secondTap);
        EXPECT_EQ(button->getState(), entry.finalState);
        // The next button goes to the same place, so this one has to leave the scene first or the
        // two would share the stylus.
        button->release();
    }
}

// The hold is measured by the time of the frames, so the test decides exactly how long the stylus
// rests.
TEST_F(ButtonTest, LongPressAfterHalfASecondOfFrames)
{
    ZanUIComponentButton* button = addPlainButton();
    button->setClickPolicy(ZanUIComponentButton::kClickAtReleaseWithLongPress);
    down(150, 125);
    frame();
    m_listener.take();
    // A gap of 1001 ms between frames starts the count again.
    frame(450);
    frame(1001);
    // Counted from the gap, this is 450 ms and too short. Had the count gone on across the gap,
    // the long press would have come by now.
    frame(450);
    EXPECT_EQ(m_listener.take(), Log {});
    // 20 x 30 = 600 ms take the 450 ms past half a second, with many frames to spare in which a
    // second long press would show.
    for (int index = 0; index < 20; ++index)
        frame(30);
    EXPECT_EQ(m_listener.take(), (Log { "long press" }));
    up(150, 125);
    frame();
    // A long press does not use up the click: the release still brings it.
    EXPECT_EQ(m_listener.take(), (Log { "released", "click" }));

    // The next hold counts from nothing.
    down(150, 125);
    frame();
    // 400 ms is too short by itself. Time left over from the first hold would make it a long
    // press.
    frame(400);
    up(150, 125);
    frame();
    EXPECT_EQ(m_listener.take(), (Log { "pressed", "released", "click" }));
}

TEST_F(ButtonTest, ImagesForEachLook)
{
    ZanUIComponentButton* button = addPlainButton();
    ASSERT_EQ(button->getLabelSprite()->getTexture(0), m_label);
    // Centred in the 100 x 50 box, 2 pixels further while pressed.
    ZanUIComponentButton::setDefaultPressedOffset(fixedFromInt(2), fixedFromInt(2));
    // Made after the default offset was set, so that it takes it over. The first button was made
    // before.
    ZanUIComponentButton* offsetButton = addPlainButton(300);
    LONG x = 0;
    LONG y = 0;
    offsetButton->getLabelSprite()->getPosition(&x, &y, nullptr);
    // (100 - 20) / 2 = 40 across and (50 - 10) / 2 = 20 down, relative to the button.
    EXPECT_EQ(x, fixedFromInt(40));
    EXPECT_EQ(y, fixedFromInt(20));
    offsetButton->setState(1);
    offsetButton->getLabelSprite()->getPosition(&x, &y, nullptr);
    EXPECT_EQ(x, fixedFromInt(42));
    EXPECT_EQ(y, fixedFromInt(22));
    // The default belongs to the class, not to a button, so it would carry over into the tests
    // that follow.
    ZanUIComponentButton::setDefaultPressedOffset(0, 0);

    button->activate();
    EXPECT_EQ(shown(button), m_focused);
    // No "focused and on" image: the on image.
    button->setState(1);
    EXPECT_EQ(shown(button), m_on);
    button->setState(0);

    button->disable();
    EXPECT_EQ(shown(button), m_disabled);
    // The state image is dimmed even though the button has a disabled image; the label keeps its
    // full alpha.
    EXPECT_EQ(button->getStateSprite()->getAlpha(), ZanUIComponentButton::kDisabledAlpha);
    EXPECT_EQ(button->getLabelSprite()->getAlpha(), kFixedOne);
    // Disabled: the stylus does nothing.
    tap(150, 125);
    EXPECT_EQ(m_listener.take(), Log {});
    button->enable();
    EXPECT_EQ(button->getStateSprite()->getAlpha(), kFixedOne);
}

TEST_F(ButtonTest, LandscapeFallsBackToPortraitImages)
{
    ZanUIComponentButton* portraitOnly = addPlainButton();
    // Sized for every slot so that names can be set by index. A landscape slot lies kLandscape
    // after its portrait one.
    std::vector<std::wstring> names(ZanUIComponentButton::kImageCount);
    names[ZanUIComponentButton::kImageNormal] = L"normal.png";
    names[ZanUIComponentButton::kImageNormal + ZanUIComponentButton::kLandscape] = L"landscape.png";
    ZanUIComponentButton* both = addButton(names, nullptr, 300);

    turn(true);
    // This button has no landscape image, so turning the screen must leave its portrait image in
    // place, not an empty sprite.
    EXPECT_EQ(shown(portraitOnly), m_normal);
    EXPECT_EQ(shown(both), m_landscapeNormal);
    turn(false);
    EXPECT_EQ(shown(both), m_normal);
}

TEST_F(ButtonTest, CrossFadeAndATapQuickerThanIt)
{
    ZanUIComponentButton* button = addPlainButton();
    button->setCrossFadeDuration(200);
    down(150, 125);
    frame();
    EXPECT_TRUE(button->isFading());
    frame(100);
    // Half way: the on image fades in over the normal one.
    EXPECT_EQ(shown(button), m_normal);
    LONG halfway = 0;
    // Looks through the children for the visible sprite that carries the on image. If none does,
    // halfway stays 0 and the check below fails.
    for (int index = 0; index < 4; ++index) {
        if (ZanUINode* child = button->getChild(index); child && child->testFlags(ZanUINode::kFlagVisible)) {
            auto* sprite = static_cast<ZanUINodeSprite*>(child);
            if (sprite->getTexture(0) == m_on) halfway = sprite->getAlpha();
        }
    }
    // The tolerance of a fifth leaves room for the frame step that ran before the 100 ms.
    EXPECT_NEAR(halfway, kFixedOne / 2, kFixedOne / 5);
    // 100 + 120 = 220 ms, past the 200 ms of the fade, so the on image moves to the state sprite.
    frame(120);
    EXPECT_FALSE(button->isFading());
    EXPECT_EQ(shown(button), m_on);

    // Released while the fade back runs, pressed and released again within it: nothing is lost.
    up(150, 125);
    frame();
    EXPECT_TRUE(button->isFading());
    // The whole tap falls within the fade that the release above started. The first "pressed" has
    // not been taken yet either, so two full clicks are expected.
    tap(150, 125);
    EXPECT_EQ(m_listener.take(), (Log { "pressed", "released", "click", "pressed", "released", "click" }));
    // Lets the remaining fades run out, so that the image and the state can be checked at rest.
    for (int index = 0; index < 10; ++index)
        frame();
    EXPECT_EQ(shown(button), m_normal);
    EXPECT_EQ(button->getState(), 0u);
}

TEST_F(ButtonTest, CrossFadeWithoutAnEffectSwapsAtOnce)
{
    std::vector<std::wstring> names { L"normal.png", L"on.png" };
    // Built without addButton, which would put the scene's effect manager in place of the null
    // one. No listener is set either, so the tap also runs without one.
    auto* button = new ZanUIComponentButton(m_display, m_input, nullptr, m_factory);
    button->createSprites();
    placeAt(button, 100, 100, 0, 0);
    button->loadImages(names);
    button->enableInput();
    button->setCrossFadeDuration(200);
    m_root->addChild(button);
    frame(0);
    tap(150, 125);
    EXPECT_FALSE(button->isFading());
    down(150, 125);
    frame();
    EXPECT_EQ(shown(button), m_on);
}

TEST_F(ButtonTest, ReleasedInTheMiddleOfACrossFade)
{
    ZanUIComponentButton* button = addPlainButton();
    button->setCrossFadeDuration(200);
    down(150, 125);
    frame();
    frame(60);
    // The fade must still be running, 60 of 200 ms in, or the release below would test nothing.
    ASSERT_TRUE(button->isFading());
    button->release();
    // The effect's further steps find no button.
    for (int index = 0; index < 10; ++index)
        frame();
}

TEST_F(ButtonTest, SharedImagesAreCountedAndGivenBack)
{
    TextureCache* cache = TextureCache::getInstance();
    ZanUIComponentButton* first = addPlainButton();
    ZanUIComponentButton* second = addPlainButton(300);
    // The test's own reference and one for each button.
    EXPECT_EQ(cache->getCount(L"normal.png", 0), 3u);
    // Releasing the button gives back its reference to the shared image, while the other button
    // keeps the texture in use.
    first->release();
    EXPECT_EQ(cache->getCount(L"normal.png", 0), 2u);
    EXPECT_EQ(second->getImage(ZanUIComponentButton::kImageNormal), m_normal);

    second->setLabelImage(ZanUIComponentButton::kImageLabel, L"on.png");
    // The first button is gone and the second has changed its label, so the test's own reference
    // is the last one.
    EXPECT_EQ(cache->getCount(L"label.png", 0), 1u);
    EXPECT_EQ(second->getLabelSprite()->getTexture(0), m_on);
    // The label sprite takes the size of the new image, 100 wide instead of 20.
    EXPECT_EQ(second->getLabelSprite()->getWidth(), fixedFromInt(100));
    second->release();
    EXPECT_EQ(cache->getCount(L"normal.png", 0), 1u);
    EXPECT_EQ(cache->getCount(L"on.png", 0), 1u);

    auto* stranger = new ZanUITexture(m_display);
    // A texture that the cache did not hand out is refused and its reference is left alone, so the
    // test still has to release it.
    EXPECT_EQ(cache->release(stranger), E_FAIL);
    stranger->release();
}

// A name that cannot be loaded does not stop the others: the slot stays null and the press falls
// back to the normal image.
TEST_F(ButtonTest, AMissingImageLeavesTheSlotEmpty)
{
    ZanUIComponentButton* button = addButton({ L"normal.png", L"\\Resources\\missing.png" });
    EXPECT_EQ(button->getImage(ZanUIComponentButton::kImageOn), nullptr);
    down(150, 125);
    frame();
    EXPECT_EQ(shown(button), m_normal);
}

TEST_F(ButtonTest, FocusMovesWithTheArrowsAndEnterPresses)
{
    auto* parent = new UIFocusableComponent(m_display);
    m_root->addChild(parent);
    // The arrows reach the parent through the input manager, so it has to listen for keys as well
    // as be enabled and active.
    m_input->addListener(parent, ZanUIInputManager::kMaskKeys);
    parent->enableInput();
    parent->activate();
    std::vector<ZanUIComponentButton*> buttons;
    for (LONG top : { 10, 70, 130, 190 }) {
        auto* button = addPlainButton(top);
        parent->addFocusableChild(button);
        buttons.push_back(button);
    }
    // The buttons hear keys themselves too: only the focused one answers.
    buttons[2]->disable();
    auto press = [this](UINT virtualKey) {
        m_input->onKeyDown(virtualKey, 0);
        m_input->onKeyUp(virtualKey);
        frame();
    };
    // Nothing has the focus yet, so the first arrow goes to the first child.
    press(VK_DOWN);
    EXPECT_EQ(parent->getFocused(), buttons[0]);
    EXPECT_EQ(shown(buttons[0]), m_focused);
    press(VK_DOWN);
    press(VK_DOWN); // over the disabled one
    // From 1 the focus goes to 3, because button 2 is disabled.
    EXPECT_EQ(parent->getFocused(), buttons[3]);
    EXPECT_FALSE(buttons[1]->isActive());
    press(VK_DOWN); // the end
    // The focus stays at the last child and does not wrap round to the first.
    EXPECT_EQ(parent->getFocusIndex(), 3);
    press(VK_UP);
    EXPECT_EQ(parent->getFocused(), buttons[1]);
    EXPECT_EQ(shown(buttons[3]), m_normal);

    m_listener.take();
    press(VK_RETURN);
    // Four buttons share this listener and hear the key, so a second one answering would double
    // the list.
    EXPECT_EQ(m_listener.take(), (Log { "pressed", "released", "click" }));
}

TEST_F(ButtonTest, RemovingChildrenKeepsTheFocusValid)
{
    auto* parent = new UIFocusableComponent(m_display);
    m_root->addChild(parent);
    std::vector<ZanUIComponentButton*> buttons;
    for (LONG top : { 10, 70, 130 }) {
        auto* button = addPlainButton(top);
        parent->addFocusableChild(button);
        buttons.push_back(button);
    }
    parent->activate();
    ASSERT_TRUE(parent->setFocus(buttons[2]));
    // An earlier child goes: the focus stays on the same child.
    parent->removeChild(buttons[0], true);
    // The focus goes with the child, not with the index, which drops from 2 to 1 as the list
    // closes up.
    EXPECT_EQ(parent->getFocused(), buttons[2]);
    EXPECT_EQ(parent->getFocusIndex(), 1);
    // The focused child goes, by release: no focus, and nothing refers to it.
    buttons[2]->release();
    EXPECT_EQ(parent->getFocusIndex(), -1);
    EXPECT_EQ(parent->getFocused(), nullptr);
    // With the first and third child gone, the middle one is now at 0.
    EXPECT_EQ(parent->indexOfFocusable(buttons[1]), 0);
    // A button that is no longer a child cannot be given the focus.
    EXPECT_FALSE(parent->setFocus(buttons[0]));

    // Focus by the stylus: the hit child takes it.
    parent->setSize(fixedFromInt(480), fixedFromInt(536));
    parent->enableInput();
    frame(0);
    // The remaining button covers x 100 to 200 and y 70 to 120, so the point (150, 80) hits it.
    parent->focusAt({ 150, 80 });
    EXPECT_EQ(parent->getFocused(), buttons[1]);
}

} // namespace
