/*
 * Lays out a fixed sheet of sample components in the constructor and afterwards only keeps the
 * scroll indicator shown. Most parts start as a description that goes through add, which has the
 * factory make the component and place put it on the board; the time slider and the clock are
 * created directly and go straight to place. Coordinates are window pixels counted from the top
 * left, which place converts. What add returns may be null, so code that styles a part first
 * checks it.
 */
#include "GalleryBoard.h"

#include "framework/base/InstallFolder.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUIComponentDesc.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUIInterpolationEffect.h"
#include "framework/widgets/DigitalClock.h"
#include "framework/widgets/TimeSlider.h"
#include "framework/widgets/UIComponentLabelButton.h"
#include "framework/widgets/UIComponentScrollIndicator.h"
#include "framework/widgets/UIComponentStateButton.h"
#include "framework/widgets/UIComponentText.h"
#include "framework/widgets/UIWaitingComponent.h"

#include <cstdio>

namespace {

using Desc = ZanUIComponentDesc;

constexpr DWORD kWhite = 0xF2F5F3;
// The same colour as the font tag in the markup sample below.
constexpr DWORD kAccent = 0x6AA599;

// Fills in the kind, the images and the texts only; the other fields keep what Desc gives them,
// and a caller that needs a size or a parameter sets it on the result.
Desc describe(UINT kind, std::vector<std::wstring> names, std::vector<std::wstring> texts = {})
{
    Desc desc;
    desc.kind = kind;
    desc.imageNames = std::move(names);
    desc.texts = std::move(texts);
    return desc;
}

} // namespace

GalleryBoard::GalleryBoard(ZanUIDisplay* display, ZanUIComponentFactory* factory, UINT layer)
    : ZanUIComponent(display)
    , m_factory(factory)
    , m_layer(layer)
{
    // The kind in the description decides the class the factory makes, so each cast must match its
    // kind. A null from add stays null through the cast and skips the styling.
    if (auto* title = static_cast<UIComponentText*>(add(describe(Desc::kText, {}, { L"Toolkit gallery" }), 20, 14))) {
        title->setFont(fixedFromInt(34), L"", true, false, false, false);
        // The font comes before autosize, so the box is fitted to the text in its final face.
        title->autosize();
        title->setColour(kWhite);
    }

    // Images and buttons.
    add(describe(Desc::kImage, { resource(L"phone.png") }), 24, 76);
    caption(L"Image", 20, 150);
    // Image names go by position: the picture and its pressed form come first and the icon stands
    // at index 5, so the entries between them must stay to hold the places.
    add(describe(Desc::kButton,
            { resource(L"button_medium.png"), resource(L"button_medium_down.png"), L"", L"", L"",
                resource(L"shuf.png") }),
        100, 66);
    caption(L"Image button", 110, 160);
    if (auto* label = static_cast<UIComponentLabelButton*>(
            add(describe(Desc::kLabelButton, { L"<Topbar_l_default>(180,87)", L"<Topbar_l_pressed>(180,87)" },
                    { L"Label button" }),
                280, 68))) {
        label->setLabelFont(fixedFromInt(24), L"", true, false, false, false);
        label->setLabelColourRgb(kWhite);
    }

    // Two-state buttons.
    std::vector<std::wstring> led = { resource(L"green_led_off.png"), L"", L"", L"", resource(L"green_led_on.png") };
    // Both kinds share the LED images and the row at y 206; the check box stands at x 24 and the
    // radio button at x 250. Only the check box is set to its checked state, so the sheet shows
    // one button of each look.
    for (UINT kind : { Desc::kCheckBox, Desc::kRadioButton }) {
        bool check = kind == Desc::kCheckBox;
        auto* button = static_cast<UIComponentStateButton*>(
            add(describe(kind, led, { check ? L"Check box" : L"Radio button" }), check ? 24 : 250, 206));
        if (button == nullptr) continue;
        if (auto* text = static_cast<UIComponentText*>(button->getLabel())) {
            text->setFont(fixedFromInt(26), L"", false, false, false, false);
            text->autosize();
            text->setColour(kWhite);
            // The label's size has changed with its font, so the button has to arrange its parts
            // again.
            button->layout();
        }
        if (check) button->setMarkState(UIComponentStateButton::kChecked);
    }

    // Text with markup.
    if (auto* markup = static_cast<UIComponentText*>(
            add(describe(Desc::kText, {},
                    { L"Markup: <b>bold</b>, <i>italic</i>, <del>struck</del>,<br>and <font "
                      L"color=\"#6AA599\">colour</font> "
                      L"in a text that ends cut with an ellipsis when it runs out of room" }),
                20, 262))) {
        markup->setMarkupEnabled(true);
        markup->setFont(fixedFromInt(24), L"", false, false, false, false);
        markup->setColour(kWhite);
        // The text is longer than two lines of 440 pixels hold, so the limit and the ellipsis mode
        // both show in the sample.
        markup->setLineMode(UIComponentText::kLineLimited, 2);
        markup->setEllipsisMode(UIComponentText::kEllipsisWord);
        markup->setSize(fixedFromInt(440), fixedFromInt(60));
        markup->setShadowOffset(fixedFromInt(1), fixedFromInt(1));
        markup->setShadowColour(0);
    }

    // A text field in its box.
    add(describe(Desc::kImage, { L"<Text_input_box>(395,72)" }), 20, 326);
    if (ZanUIComponent* input = add(describe(Desc::kTextInput, {}, { L"Text input: type here" }), 36, 342)) {
        input->setSize(fixedFromInt(363), fixedFromInt(40));
        // One layer above the board's, so the text is drawn over the box image placed just before.
        // It has to follow add, because place sets the board's own layer.
        input->setLayer(m_layer + 1);
    }

    // Busy, shape and glow.
    Desc waiting = describe(Desc::kWaitingIndicator, { resource(L"longpress\\lp8.png") });
    // With the position at (56, 460), the 72 pixel image spans x 20 to 92 and y 424 to 496, which
    // lines it up with its caption at (20, 500).
    waiting.width = fixedFromInt(72);
    waiting.height = fixedFromInt(72);
    // Its image is centred on its position.
    if (auto* indicator = static_cast<UIWaitingComponent*>(add(waiting, 56, 460))) {
        // The indicator's fade is set up and started by hand here, as nothing else on the board
        // starts it.
        if (ZanUIInterpolationEffect* fade = indicator->getFadeEffect()) {
            fade->setupSingle(
                0, kFixedOne, 300, 0, ZanUIInterpolationEffect::kModeLinear, ZanUIInterpolationEffect::kCurveLinear);
            fade->restart(0);
        }
    }
    caption(L"Waiting", 20, 500);
    add(describe(Desc::kInputShapeButton, { resource(L"button_small.png"), resource(L"vol_high.png") }), 110, 412);
    caption(L"Shape button", 104, 502);
    Desc keypad = describe(Desc::kImage, { resource(L"button_keypad.png") });
    keypad.alignment = kAlignLeft | kAlignTop;
    ZanUIComponent* content = nullptr;
    // The factory is called directly because this image does not become a child of the board: it
    // is handed to the halo as its parameter. Its position is therefore a plain offset, not a
    // window pixel converted by place.
    if (SUCCEEDED(m_factory->createComponent(keypad, &content, false))) {
        content->setPosition(fixedFromInt(24), fixedFromInt(-4), 0);
        Desc halo = describe(Desc::kHalo, { L"<Button_keypad_call_list_pressed>(158,102)" });
        halo.parameter = content;
        add(halo, 250, 410);
        caption(L"Halo", 310, 516);
    }

    // Bars and clocks.
    m_scrollIndicator = static_cast<UIComponentScrollIndicator*>(add(describe(Desc::kScrollIndicator, {}), 462, 240));
    if (m_scrollIndicator) {
        m_scrollIndicator->setSize(fixedFromInt(10), fixedFromInt(300));
        m_scrollIndicator->layoutBar(0, fixedFromInt(1000), fixedFromInt(200), fixedFromInt(500));
    }
    auto* slider = new TimeSlider(display);
    place(slider, 20, 552);
    slider->setSize(fixedFromInt(440), fixedFromInt(10));
    // The duration is set before the position because the position is clamped to it. 40 of 100
    // fills 176 of the 440 pixels.
    slider->setDuration(100);
    // The 64-bit argument picks the overload that takes a time, not the one that moves the node.
    slider->setPosition(std::int64_t { 40 });
    caption(L"Time slider", 20, 566);
    auto* clock = new DigitalClock(display, factory);
    place(clock, 20, 592);
    clock->setSize(fixedFromInt(200), fixedFromInt(48));
    clock->setFont(fixedFromInt(40), L"", true, false, false, false);
    clock->setColourRgb(kWhite);
    caption(L"Digital clock", 20, 642);
}

// Runs before the base class's update, so a fade started here is already in force when the
// children are updated.
void GalleryBoard::update(LayerLists& lists)
{
    // A list's indicator fades out a second after the list stops; the gallery keeps it shown.
    if (m_scrollIndicator && !m_scrollIndicator->isFadingIn()) m_scrollIndicator->fade(true);
    ZanUIComponent::update(lists);
}

// Positions count from the window's centre, so half the window is taken off: in a window 480 wide,
// left 20 becomes -220. The left and top alignment makes that point the box's corner instead of
// its centre.
void GalleryBoard::place(ZanUIComponent* component, LONG left, LONG top)
{
    ZanUIDisplay* display = getDisplay();
    component->setAlignment(kAlignLeft | kAlignTop);
    component->setPosition(
        fixedFromInt(left - display->getWidth() / 2), fixedFromInt(top - display->getHeight() / 2), 0);
    component->setLayer(m_layer);
    addChild(component);
}

// The description is taken by value, so setting the alignment leaves the caller's copy alone. On
// failure the kind is printed and null returned, and the rest of the sheet is still built.
ZanUIComponent* GalleryBoard::add(ZanUIComponentDesc desc, LONG left, LONG top)
{
    desc.alignment = kAlignLeft | kAlignTop;
    ZanUIComponent* component = nullptr;
    if (FAILED(m_factory->createComponent(desc, &component, false))) {
        std::printf("gallery: kind %u not made\n", desc.kind);
        return nullptr;
    }
    place(component, left, top);
    return component;
}

void GalleryBoard::caption(const std::wstring& text, LONG left, LONG top)
{
    if (auto* label = static_cast<UIComponentText*>(add(describe(Desc::kText, {}, { text }), left, top))) {
        label->setFont(fixedFromInt(18), L"", false, false, false, false);
        label->autosize();
        label->setColour(kAccent);
    }
}

// The folder must end with a backslash, as none is put between it and "Resources".
std::wstring GalleryBoard::resource(const std::wstring& name)
{
    return InstallFolder::instance()->getFolder() + L"Resources\\" + name;
}
