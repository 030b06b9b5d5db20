// The small components made by the factory, without GL, on the test clock: the image and its cache references,
// check boxes and radio buttons under the stylus and the Enter key, the shape button, the halo's drawing order
// and hit test, the waiting indicator's turn, and requests loaded in the background and handed to the UI thread.
#include "WidgetTestScene.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/ui/ZanUIInterpolationEffect.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/ui/ZanUITexture.h"
#include "framework/widgets/UIComponentAnalogClock.h"
#include "framework/widgets/UIComponentCheckBox.h"
#include "framework/widgets/UIComponentHalo.h"
#include "framework/widgets/UIComponentLabelButton.h"
#include "framework/widgets/UIComponentRadioButton.h"
#include "framework/widgets/UIComponentScrollIndicator.h"
#include "framework/widgets/UIComponentShapeButton.h"
#include "framework/widgets/UIComponentStateButton.h"
#include "framework/widgets/UIComponentText.h"
#include "framework/widgets/UIComponentTextInput.h"
#include "framework/widgets/UIWaitingComponent.h"
#include "framework/widgets/ZanUIComponentImage.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using velmora::test::WidgetTestScene;
using Log = std::vector<std::string>;

// Logs the calls as words in the order they arrive. Tests compare the whole list, so a missing,
// extra or misplaced call fails alike.
class RecordingStateListener final : public IUIComponentStateButtonListener {
public:
    void onStateChanged(UIComponentStateButton*, UINT markState) override
    {
        log.push_back(markState == UIComponentStateButton::kChecked ? "checked" : "unchecked");
    }
    void onPressed(UIComponentStateButton*) override { log.push_back("pressed"); }
    void onReleased(UIComponentStateButton*) override { log.push_back("released"); }
    void onReentered(UIComponentStateButton*) override { log.push_back("reentered"); }
    void onLeft(UIComponentStateButton*) override { log.push_back("left"); }
    // Hands over the log and leaves it empty, so the next comparison sees only what came after
    // this one.
    Log take() { return std::exchange(log, {}); }
    Log log;
};

// Unlike the state button's listener, this one has a click, which lets a test tell a lift inside
// the button from one outside.
class RecordingShapeListener final : public IUIComponentShapeButtonListener {
public:
    void onPressed(UIComponentShapeButton*) override { log.push_back("pressed"); }
    void onReentered(UIComponentShapeButton*) override { log.push_back("reentered"); }
    void onLeft(UIComponentShapeButton*) override { log.push_back("left"); }
    void onReleased(UIComponentShapeButton*) override { log.push_back("released"); }
    void onClick(UIComponentShapeButton*) override { log.push_back("click"); }
    Log take() { return std::exchange(log, {}); }
    Log log;
};

class ComponentsTest : public WidgetTestScene {
protected:
    // The cast is unchecked: the kind in the description must really make a Component. After a
    // failure the result is null, so callers assert on it before use. The caller holds the
    // component and releases it or adds it to the scene.
    template <typename Component> Component* create(const ZanUIComponentDesc& desc, bool background = false)
    {
        ZanUIComponent* component = nullptr;
        EXPECT_EQ(m_factory->createComponent(desc, &component, background), S_OK);
        return static_cast<Component*>(component);
    }
    // A size of 0 by 0 lets the component take its image's size. Left and top alignment makes a
    // component's position its box's corner, which attach() counts on.
    static ZanUIComponentDesc describe(UINT kind, std::vector<std::wstring> names, LONG width = 0, LONG height = 0)
    {
        ZanUIComponentDesc desc;
        desc.kind = kind;
        desc.imageNames = std::move(names);
        desc.width = fixedFromInt(width);
        desc.height = fixedFromInt(height);
        desc.alignment = ZanUINode::kAlignLeft | ZanUINode::kAlignTop;
        return desc;
    }
    // A component's box at (left, top), attached and taking input.
    void attach(ZanUIComponent* component, LONG left, LONG top)
    {
        // Root coordinates start at the window's middle while the tests think in window pixels, so
        // half the window's size is taken off.
        component->setPosition(fixedFromInt(left - kWindowWidth / 2), fixedFromInt(top - kWindowHeight / 2), 0);
        component->enableInput();
        m_root->addChild(component);
        // A frame with no time passing puts the component into the scene before the first pointer
        // event has to hit it.
        frame(0);
    }
    // The reference made by image() counts too, so 1 means that no component holds the texture any
    // more. Only textures loaded with flags 0 are seen.
    ULONG count(const wchar_t* name) { return TextureCache::getInstance()->getCount(name, 0); }
    void down(LONG x, LONG y) { m_input->onPointerDown({ x, y }); }
    void move(LONG x, LONG y) { m_input->onPointerMove({ x, y }); }
    void up(LONG x, LONG y) { m_input->onPointerUp({ x, y }); }
    // Press and lift at one point, with a frame after each, so the listener's log and the button's
    // images can be read straight after the call.
    void tap(LONG x, LONG y)
    {
        down(x, y);
        frame();
        up(x, y);
        frame();
    }
    // Frames until the condition holds (background loads run on the deferred-call thread).
    template <typename Condition> bool framesUntil(Condition condition)
    {
        // Gives up after 1000 rounds, at least 10 seconds, so a load that never arrives fails the
        // test instead of hanging it. The sleep leaves the other thread time to work.
        for (int attempt = 0; attempt < 1000 && !condition(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            frame();
        }
        return condition();
    }
};

TEST_F(ComponentsTest, ImageTakesItsTextureSizeAndGivesTexturesBackOnce)
{
    ZanUITexture* wide = image(L"wide.png", 64, 32);
    ZanUITexture* other = image(L"other.png", 10, 10);
    auto* natural = create<ZanUIComponentImage>(describe(ZanUIComponentDesc::kImage, { L"wide.png" }));
    ASSERT_NE(natural, nullptr);
    EXPECT_EQ(natural->getWidth(), fixedFromInt(64));
    EXPECT_EQ(natural->getHeight(), fixedFromInt(32));
    EXPECT_EQ(natural->getTexture(), wide);
    ASSERT_EQ(natural->getChildCount(), 1);
    EXPECT_EQ(natural->getChild(0), natural->getSprite());
    // One reference from image() above and one from the component.
    EXPECT_EQ(count(L"wide.png"), 2u);

    auto* sized = create<ZanUIComponentImage>(describe(ZanUIComponentDesc::kImage, { L"wide.png" }, 100, 50));
    EXPECT_EQ(sized->getWidth(), fixedFromInt(100));
    EXPECT_EQ(sized->getSprite()->getWidth(), fixedFromInt(100));
    EXPECT_EQ(count(L"wide.png"), 3u);

    // Replacing gives the old texture back exactly once; releasing gives back the new one.
    ZanUITexture* loaded = nullptr;
    // This load takes a reference of its own, which setTexture() takes over from the test: the
    // count of other.png is 2 afterwards, and the component's release brings it back to 1.
    ASSERT_EQ(m_factory->loadTexture(L"other.png", 0, &loaded, false, 0, 0, 0), S_OK);
    sized->setTexture(loaded);
    EXPECT_EQ(count(L"wide.png"), 2u);
    EXPECT_EQ(count(L"other.png"), 2u);
    EXPECT_EQ(sized->getSprite()->getTexture(0), other);
    sized->release();
    natural->release();
    EXPECT_EQ(count(L"wide.png"), 1u);
    EXPECT_EQ(count(L"other.png"), 1u);

    // A missing image still makes the component, without a texture.
    auto* missing = create<ZanUIComponentImage>(describe(ZanUIComponentDesc::kImage, { L"\\no\\such.png" }));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getTexture(), nullptr);
    EXPECT_EQ(missing->getWidth(), 0);
    missing->release();
}

TEST_F(ComponentsTest, FactoryRefusesBadDescriptions)
{
    ZanUIComponent* component = nullptr;
    ZanUIComponentDesc desc = describe(ZanUIComponentDesc::kImage, { L"x.png" });
    EXPECT_EQ(m_factory->createComponent(desc, nullptr, false), E_INVALIDARG);
    // 0 and 16 lie just outside the valid kinds, and 1000 far beyond them.
    for (UINT kind : { 0u, 16u, 1000u }) {
        desc.kind = kind;
        EXPECT_EQ(m_factory->createComponent(desc, &component, false), E_INVALIDARG);
        EXPECT_EQ(component, nullptr);
    }
    // A halo is built around a content component passed as the parameter; without one the factory
    // refuses it and leaves the result null.
    desc.kind = ZanUIComponentDesc::kHalo;
    EXPECT_EQ(m_factory->createComponent(desc, &component, false), E_INVALIDARG);
    EXPECT_EQ(component, nullptr);
}

TEST_F(ComponentsTest, EveryKindIsMadeAsItsComponent)
{
    image(L"any.png", 16, 16);
    using Check = std::function<bool(ZanUIComponent*)>;
    // Turns the result of a dynamic_cast into a bool, so that the table can hold one type of check
    // for the different component classes.
    auto is = [](auto* typed) { return typed != nullptr; };
    // Goes to the halo as its content and becomes its child, so the test doesn't release it
    // itself.
    auto* content = new ZanUIComponent(m_display);
    const std::pair<UINT, Check> kinds[] = {
        { ZanUIComponentDesc::kImage, [&](ZanUIComponent* c) { return is(dynamic_cast<ZanUIComponentImage*>(c)); } },
        { ZanUIComponentDesc::kRemoteImage,
            [&](ZanUIComponent* c) { return is(dynamic_cast<ZanUIComponentImage*>(c)); } },
        { ZanUIComponentDesc::kButton, [&](ZanUIComponent* c) { return is(dynamic_cast<ZanUIComponentButton*>(c)); } },
        { ZanUIComponentDesc::kLabelButton,
            [&](ZanUIComponent* c) { return is(dynamic_cast<UIComponentLabelButton*>(c)); } },
        { ZanUIComponentDesc::kCheckBox, [&](ZanUIComponent* c) { return is(dynamic_cast<UIComponentCheckBox*>(c)); } },
        { ZanUIComponentDesc::kRadioButton,
            [&](ZanUIComponent* c) { return is(dynamic_cast<UIComponentRadioButton*>(c)); } },
        { ZanUIComponentDesc::kText, [&](ZanUIComponent* c) { return is(dynamic_cast<UIComponentText*>(c)); } },
        { ZanUIComponentDesc::kTextInput,
            [&](ZanUIComponent* c) { return is(dynamic_cast<UIComponentTextInput*>(c)); } },
        { ZanUIComponentDesc::kScrollIndicator,
            [&](ZanUIComponent* c) { return is(dynamic_cast<UIComponentScrollIndicator*>(c)); } },
        { ZanUIComponentDesc::kWaitingIndicator,
            [&](ZanUIComponent* c) { return is(dynamic_cast<UIWaitingComponent*>(c)); } },
        { ZanUIComponentDesc::kShapeButton,
            [&](ZanUIComponent* c) { return is(dynamic_cast<UIComponentShapeButton*>(c)); } },
        { ZanUIComponentDesc::kRemoteShapeButton,
            [&](ZanUIComponent* c) { return is(dynamic_cast<UIComponentShapeButton*>(c)); } },
        { ZanUIComponentDesc::kInputShapeButton,
            [&](ZanUIComponent* c) { return is(dynamic_cast<UIComponentShapeButton*>(c)); } },
        { ZanUIComponentDesc::kHalo, [&](ZanUIComponent* c) { return is(dynamic_cast<UIComponentHalo*>(c)); } },
        { ZanUIComponentDesc::kAnalogClock,
            [&](ZanUIComponent* c) { return is(dynamic_cast<UIComponentAnalogClock*>(c)); } },
    };
    for (const auto& [kind, check] : kinds) {
        SCOPED_TRACE(kind);
        ZanUIComponentDesc desc = describe(kind, { L"any.png" });
        desc.texts = { L"Text" };
        if (kind == ZanUIComponentDesc::kHalo) desc.parameter = content;
        // Created as the base type on purpose: the table's dynamic_cast then decides what was
        // really made, where a cast to the expected class would hide a mistake.
        auto* component = create<ZanUIComponent>(desc);
        ASSERT_NE(component, nullptr);
        EXPECT_TRUE(check(component));
        EXPECT_EQ(component->getAlignment(), desc.alignment);
        component->release();
    }
    // After the whole round only the test's own reference is left, so none of the kinds keeps its
    // image past release().
    EXPECT_EQ(count(L"any.png"), 1u);
}

TEST_F(ComponentsTest, CheckBoxFlipsAndRadioButtonStaysChecked)
{
    ZanUITexture* normal = image(L"box.png", 40, 30);
    ZanUITexture* pressed = image(L"box_down.png", 40, 30);
    ZanUITexture* mark = image(L"mark.png", 40, 30);
    RecordingStateListener listener;
    // The mark is the fifth image; the first two are the box at rest and pressed.
    auto* check = create<UIComponentStateButton>(
        describe(ZanUIComponentDesc::kCheckBox, { L"box.png", L"box_down.png", L"", L"", L"mark.png" }));
    auto* radio = create<UIComponentStateButton>(describe(ZanUIComponentDesc::kRadioButton, { L"box.png" }));
    ASSERT_TRUE(check && radio);
    EXPECT_EQ(check->getWidth(), fixedFromInt(40));
    EXPECT_EQ(check->getHeight(), fixedFromInt(30));
    check->setListener(&listener);
    attach(check, 100, 100);
    attach(radio, 100, 200);

    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(check->getBoxSprite()->getTexture(0), normal);
    EXPECT_FALSE(check->getMarkSprite()->testFlags(ZanUINode::kFlagVisible));
    tap(120, 115);
    // The new state is reported last, after the release that caused it. The tap at (120, 115) is
    // the middle of the 40 x 30 box at (100, 100).
    EXPECT_EQ(listener.take(), (Log { "pressed", "released", "checked" }));
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(check->getMarkSprite()->testFlags(ZanUINode::kFlagVisible));
    EXPECT_EQ(check->getMarkSprite()->getTexture(0), mark);
    tap(120, 115);
    EXPECT_EQ(listener.take(), (Log { "pressed", "released", "unchecked" }));

    // Out and back in shows the pressed image again; lifted outside, nothing changes.
    down(120, 115);
    frame();
    EXPECT_EQ(check->getBoxSprite()->getTexture(0), pressed);
    move(300, 115);
    frame();
    EXPECT_EQ(check->getBoxSprite()->getTexture(0), normal);
    move(125, 118);
    frame();
    EXPECT_EQ(check->getBoxSprite()->getTexture(0), pressed);
    move(300, 400);
    frame();
    up(300, 400);
    frame();
    // The lift outside adds nothing to the log, not even "released"; the shape button differs in
    // this and does report it.
    EXPECT_EQ(listener.take(), (Log { "pressed", "left", "reentered", "left" }));
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(check->getBoxSprite()->getTexture(0), normal);

    radio->setListener(&listener);
    tap(110, 210);
    EXPECT_TRUE(radio->isChecked());
    tap(110, 210);
    EXPECT_TRUE(radio->isChecked());
    // The second tap reports press and release but no new state, because a radio button that is
    // checked stays so.
    EXPECT_EQ(listener.take(), (Log { "pressed", "released", "checked", "pressed", "released" }));
    // With only the normal image, that image shows pressed or not, focused or not.
    down(110, 210);
    frame();
    EXPECT_EQ(radio->getBoxSprite()->getTexture(0), normal);
    up(110, 210);
    frame();
    // Gives the button the focus, for which it has no image of its own either.
    radio->activate();
    EXPECT_EQ(radio->getBoxSprite()->getTexture(0), normal);

    // Release gives the six slots back.
    check->release();
    radio->release();
    EXPECT_EQ(count(L"box.png"), 1u);
    EXPECT_EQ(count(L"mark.png"), 1u);
    EXPECT_EQ(count(L"box_down.png"), 1u);
}

TEST_F(ComponentsTest, StateButtonImagesByPressAndFocusAndTheEnterKey)
{
    image(L"n.png", 20, 20);
    image(L"p.png", 20, 20);
    image(L"f.png", 20, 20);
    image(L"fp.png", 20, 20);
    image(L"m.png", 20, 20);
    image(L"mp.png", 20, 20);
    // Names are in slot order: normal, pressed, focused, focused and pressed, mark, pressed mark.
    // The last two fields are the images expected on the box and mark sprites, with null for no
    // mark.
    struct Case {
        std::vector<std::wstring> names;
        bool focused;
        bool pressed;
        const wchar_t* box;
        const wchar_t* mark;
    };
    const std::vector<std::wstring> all = { L"n.png", L"p.png", L"f.png", L"fp.png", L"m.png", L"mp.png" };
    // The first four rows have the full set and pick the exact image. The others show the
    // fallbacks: focused and pressed takes the focused image, or the pressed one if that is
    // missing too; focused alone falls back to normal, and a pressed mark to the plain mark.
    const Case cases[] = {
        { all, false, false, L"n.png", L"m.png" },
        { all, false, true, L"p.png", L"mp.png" },
        { all, true, false, L"f.png", L"m.png" },
        { all, true, true, L"fp.png", L"mp.png" },
        { { L"n.png", L"p.png", L"f.png", L"", L"m.png" }, true, true, L"f.png", L"m.png" },
        { { L"n.png", L"p.png", L"", L"", L"m.png" }, true, true, L"p.png", L"m.png" },
        { { L"n.png", L"p.png" }, true, false, L"n.png", nullptr },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.focused) + " " + std::to_string(testCase.pressed));
        auto* button = create<UIComponentStateButton>(describe(ZanUIComponentDesc::kCheckBox, testCase.names));
        // Lives for one pass of the loop, so the button that points to it is released at the end
        // of the same pass.
        RecordingStateListener listener;
        button->setListener(&listener);
        attach(button, 100, 100);
        if (testCase.focused) button->activate();
        bool handled = false;
        if (testCase.pressed) button->onKey(ZanUINode::kKeyEnter, ZanUINode::kKeyPressed, &handled);
        // Enter counts only with the focus. Without it the key is left unhandled and doesn't press
        // the button, which is why those cases press with the stylus below.
        EXPECT_EQ(handled, testCase.pressed && testCase.focused);
        bool asKey = testCase.focused && testCase.pressed;
        if (testCase.pressed && !testCase.focused) {
            down(110, 110);
            frame();
        }
        ZanUITexture* box = button->getBoxSprite()->getTexture(0);
        ZanUITexture* mark = button->getMarkSprite()->getTexture(0);
        EXPECT_EQ(box ? box->getImageName() : L"", testCase.box);
        // The button isn't checked yet: the mark sprite already carries the texture for the
        // current press, and checking only decides whether it is visible.
        EXPECT_EQ(mark ? mark->getImageName() : L"", testCase.mark ? testCase.mark : L"");
        if (asKey) {
            // Letting go of Enter completes the press just as lifting the stylus does, with the
            // same three calls in the same order.
            button->onKey(ZanUINode::kKeyEnter, ZanUINode::kKeyReleased, &handled);
            EXPECT_EQ(listener.take(), (Log { "pressed", "released", "checked" }));
        } else if (testCase.pressed) {
            // Lifted before the button is released, so no press is carried into the next case,
            // whose button sits at the same place.
            up(110, 110);
            frame();
        }
        button->release();
    }
}

TEST_F(ComponentsTest, LabelButtonCentresItsTextTwoLayersAbove)
{
    image(L"face.png", 200, 80);
    ZanUIComponentDesc desc = describe(ZanUIComponentDesc::kLabelButton, { L"face.png" }, 0, 0);
    desc.texts = { L"Start" };
    auto* button = create<UIComponentLabelButton>(desc);
    ASSERT_NE(button, nullptr);
    UIComponentText* label = button->getLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText(), L"Start");
    // Two above the button's own layer, so a new button is on 5; after setLayer(4) the label has
    // to follow to 6.
    EXPECT_EQ(label->getLayer(), 7u);
    EXPECT_EQ(button->getWidth(), fixedFromInt(200));
    button->setLayer(4);
    EXPECT_EQ(label->getLayer(), 6u);
    EXPECT_EQ(button->getStateSprite()->getLayer(), 4u);
    // Centred in the box, whatever the button's own alignment.
    LONG x = 0;
    LONG y = 0;
    label->getPosition(&x, &y, nullptr);
    // The label is aligned about its own centre, so its position is the middle of the 200 x 80
    // face: (100, 40) counted from the button's top-left corner.
    EXPECT_EQ(label->getAlignment(), ZanUINode::kAlignDefault);
    EXPECT_EQ(x, fixedFromInt(100));
    EXPECT_EQ(y, fixedFromInt(40));
    // Now the button's origin is its centre as well, so the same middle becomes (0, 0). The label
    // is laid out again explicitly after the change.
    button->setAlignment(ZanUINode::kAlignDefault);
    button->layoutLabel();
    label->getPosition(&x, &y, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    button->setLabelText(L"Stop");
    EXPECT_EQ(label->getText(), L"Stop");
    EXPECT_GT(label->getWidth(), 0);
    button->release();

    // Without a label the label operations do nothing.
    auto* bare = new UIComponentLabelButton(m_display, m_input, m_effects, m_factory);
    bare->setLabelText(L"ignored");
    bare->setLabelFont(fixedFromInt(20), L"", true, false, false, false);
    bare->setLabelColourRgb(0xFF0000);
    EXPECT_EQ(bare->getLabel(), nullptr);
    EXPECT_EQ(bare->getChildCount(), 0);
    bare->release();
}

TEST_F(ComponentsTest, StateButtonLaysItsCaptionBesideTheBox)
{
    image(L"tall.png", 30, 60);
    ZanUIComponentDesc desc = describe(ZanUIComponentDesc::kCheckBox, { L"tall.png" });
    desc.texts = { L"Shuffle" };
    auto* button = create<UIComponentStateButton>(desc);
    ASSERT_NE(button, nullptr);
    ZanUIComponent* caption = button->getLabel();
    ASSERT_NE(caption, nullptr);
    LONG captionWidth = fixedToInt(caption->getWidth());
    LONG captionHeight = fixedToInt(caption->getHeight());
    ASSERT_GT(captionWidth, 0);
    ASSERT_GT(captionHeight, 0);
    // A precondition of the checks below: the box must be the taller part, so that it sets the
    // height of 60 and the caption is centred against it.
    ASSERT_LT(captionHeight, 60);
    EXPECT_EQ(button->getWidth(), fixedFromInt(30 + UIComponentStateButton::kGap + captionWidth));
    EXPECT_EQ(button->getHeight(), fixedFromInt(60));
    LONG x = 0;
    LONG y = 0;
    caption->getPosition(&x, &y, nullptr);
    EXPECT_EQ(x, fixedFromInt(30 + UIComponentStateButton::kGap));
    // Half the height left over goes above the caption; one 20 high would start at 20.
    EXPECT_EQ(y, fixedFromInt((60 - captionHeight) / 2));
    button->getBoxSprite()->getPosition(&x, &y, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    button->setLayer(4);
    // The mark is drawn one layer above the box.
    EXPECT_EQ(button->getMarkSprite()->getLayer(), 5u);
    button->release();
}

TEST_F(ComponentsTest, ShapeButtonFollowsTheStylusAndLayersItsMask)
{
    ZanUITexture* colour = image(L"shape.png", 80, 40);
    ZanUITexture* mask = image(L"mask.png", 64, 32);
    RecordingShapeListener listener;
    auto* button = create<UIComponentShapeButton>(
        describe(ZanUIComponentDesc::kInputShapeButton, { L"shape.png", L"mask.png" }));
    ASSERT_NE(button, nullptr);
    // The size comes from the colour image; the mask, 64 x 32 here, has no say in it.
    EXPECT_EQ(button->getWidth(), fixedFromInt(80));
    EXPECT_EQ(button->getSprite()->getTexture(0), colour);
    EXPECT_EQ(button->getSprite()->getTexture(1), mask);
    button->setListener(&listener);
    attach(button, 100, 100);

    tap(120, 120);
    // A click needs the lift to happen inside, and it follows the release.
    EXPECT_EQ(listener.take(), (Log { "pressed", "released", "click" }));
    down(120, 120);
    frame();
    // State 1 means pressed with the stylus inside; it falls back to 0 as soon as the stylus
    // leaves, though it is still down.
    EXPECT_EQ(button->getState(), 1u);
    move(300, 300);
    frame();
    EXPECT_EQ(button->getState(), 0u);
    move(130, 125);
    frame();
    move(300, 300);
    frame();
    up(300, 300);
    frame();
    // Lifted outside, the press still ends with "released" but makes no click.
    EXPECT_EQ(listener.take(), (Log { "pressed", "left", "reentered", "left", "released" }));
    button->setEnabled(false);
    tap(120, 120);
    EXPECT_TRUE(listener.take().empty());

    // Without an input manager (kind 11) it hears nothing.
    auto* deaf = create<UIComponentShapeButton>(describe(ZanUIComponentDesc::kShapeButton, { L"shape.png" }));
    deaf->setListener(&listener);
    // attach() enables its input too, so the silence can only come from the missing input manager.
    attach(deaf, 300, 300);
    tap(310, 310);
    EXPECT_TRUE(listener.take().empty());
    EXPECT_EQ(deaf->getSprite()->getTexture(1), nullptr);
    button->release();
    deaf->release();
    EXPECT_EQ(count(L"shape.png"), 1u);
    EXPECT_EQ(count(L"mask.png"), 1u);
}

TEST_F(ComponentsTest, HaloDrawsItsContentBetweenBackAndFront)
{
    ZanUITexture* front = image(L"front.png", 60, 60);
    ZanUITexture* back = image(L"back.png", 70, 70);
    auto* content = new ZanUIComponent(m_display);
    content->setAlignment(ZanUINode::kAlignLeft | ZanUINode::kAlignTop);
    content->setSize(fixedFromInt(20), fixedFromInt(20));
    // The back image is named first, although the front one comes first among the children.
    ZanUIComponentDesc desc = describe(ZanUIComponentDesc::kHalo, { L"back.png", L"front.png" });
    desc.parameter = content;
    auto* halo = create<UIComponentHalo>(desc);
    ASSERT_NE(halo, nullptr);
    // An earlier sibling is drawn over a later one: front, content, back.
    ASSERT_EQ(halo->getChildCount(), 3);
    EXPECT_EQ(halo->getChild(0), halo->getFrontSprite());
    EXPECT_EQ(halo->getChild(1), content);
    EXPECT_EQ(halo->getChild(2), halo->getBackSprite());
    EXPECT_EQ(halo->getFrontSprite()->getTexture(0), front);
    EXPECT_EQ(halo->getBackSprite()->getTexture(0), back);
    // The width is the front image's 60, not the back image's 70.
    EXPECT_EQ(halo->getWidth(), fixedFromInt(60));
    attach(halo, 100, 100);
    // Hits are the content's, not the glow's.
    EXPECT_TRUE(halo->hitTest({ 110, 110 }));
    EXPECT_FALSE(halo->hitTest({ 150, 150 }));

    ZanUITexture* gone = nullptr;
    // Loaded again to have a reference to hand over. The halo gives its old one back when it takes
    // this, so front.png ends at 2: the test's and the halo's.
    ASSERT_EQ(m_factory->loadTexture(L"front.png", 0, &gone, false, 0, 0, 0), S_OK);
    // A null texture hides its sprite and returns the one it held.
    halo->setTextures(gone, nullptr);
    EXPECT_FALSE(halo->getBackSprite()->testFlags(ZanUINode::kFlagVisible));
    EXPECT_TRUE(halo->getFrontSprite()->testFlags(ZanUINode::kFlagVisible));
    EXPECT_EQ(count(L"back.png"), 1u);
    EXPECT_EQ(count(L"front.png"), 2u);
    halo->release();
    EXPECT_EQ(count(L"front.png"), 1u);
}

TEST_F(ComponentsTest, WaitingIndicatorTurnsOnlyWhileVisible)
{
    image(L"spinner.png", 32, 32);
    auto* indicator = create<UIWaitingComponent>(describe(ZanUIComponentDesc::kWaitingIndicator, { L"spinner.png" }));
    ASSERT_NE(indicator, nullptr);
    ASSERT_NE(indicator->getImage(), nullptr);
    ASSERT_NE(indicator->getFadeEffect(), nullptr);
    EXPECT_EQ(indicator->getImage()->getAlignment(), ZanUINode::kAlignDefault);
    EXPECT_EQ(indicator->getImage()->getWidth(), fixedFromInt(32));
    m_root->addChild(indicator);
    frame(500);
    // Half a second passes without a turn, since the indicator hasn't been faded in yet.
    EXPECT_EQ(indicator->getAngle(), 0);

    // Faded in at once: a quarter second turns it by 90 degrees.
    indicator->getFadeEffect()->setupSingle(
        0, kFixedOne, 0, 0, ZanUIInterpolationEffect::kModeLinear, ZanUIInterpolationEffect::kCurveLinear);
    // Restarted at the current effect time, after which a single step is enough to bring the alpha
    // to full.
    indicator->getFadeEffect()->restart(m_effects->getTime());
    frame(ZanUIEffectManager::kStep);
    EXPECT_EQ(indicator->getIndicatorAlpha(), kFixedOne);
    // Taken only now, as the step that made the indicator visible may already have turned it.
    LONG before = indicator->getAngle();
    frame(250);
    // A full turn takes a second, so 250 ms makes 90 degrees. The tolerance of 400 is in raw
    // fixed-point units, not degrees, and allows for rounding.
    EXPECT_NEAR(indicator->getAngle() - before, fixedFromInt(90), 400);
    EXPECT_EQ(indicator->getImage()->getRotation(), indicator->getAngle());
    // However long it turns, the angle stays within one turn.
    for (int second = 0; second < 200; ++second) {
        // 1007 ms is a little more than a turn, about 362.5 degrees, so the angle creeps on by
        // some 2.5 degrees a pass and meets the wrap at different places over the 200 passes.
        frame(1000 + 7);
        ASSERT_GE(indicator->getAngle(), 0);
        ASSERT_LT(indicator->getAngle(), fixedFromInt(360));
    }
    indicator->release();
}

TEST_F(ComponentsTest, BackgroundLoadsReachTheComponentOnTheUiThread)
{
    image(L"late.png", 24, 12);
    auto* background = create<ZanUIComponentImage>(describe(ZanUIComponentDesc::kImage, { L"late.png" }), true);
    ASSERT_NE(background, nullptr);
    m_root->addChild(background);
    // Nothing changes in the tree until a frame takes the loaded texture over.
    ASSERT_TRUE(framesUntil([&] { return background->getChildCount() == 1; }));
    EXPECT_EQ(background->getWidth(), fixedFromInt(24));
    EXPECT_EQ(count(L"late.png"), 2u);

    // A component released before its images arrive: the request drops them and gives them back.
    auto* dropped = create<ZanUIComponentImage>(describe(ZanUIComponentDesc::kImage, { L"late.png" }), true);
    auto* button = create<ZanUIComponentButton>(describe(ZanUIComponentDesc::kButton, { L"late.png" }), true);
    // Released while their requests may still be waiting or running, so a request must cope with
    // its component having gone.
    dropped->release();
    button->release();
    // Both requests have run once a third, posted after them, has.
    auto* marker = create<ZanUIComponentImage>(describe(ZanUIComponentDesc::kImage, { L"late.png" }), true);
    // The queue works in order, so the marker's image can't arrive before the two dropped requests
    // are done.
    m_root->addChild(marker);
    ASSERT_TRUE(framesUntil([&] { return marker->getChildCount() == 1; }));
    frame();
    // The test's own reference, background and marker make 3; a higher count would mean that a
    // dropped request kept its texture.
    EXPECT_EQ(count(L"late.png"), 3u);
}

} // namespace
