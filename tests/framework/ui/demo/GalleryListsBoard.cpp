/*
 * Builds a sheet with a tab bar, a scrollable list and a paged list, and connects the lists to
 * their companions; the work is done in the constructor. Containers are created directly and put
 * on the board by place, while tabs and rows come from the factory and go into their container,
 * which arranges them. Since those never pass through place, their layer has to be set separately.
 * After construction the listeners set here carry the movement between each list and its indicator
 * or arrows.
 */
#include "GalleryListsBoard.h"

#include "framework/base/InstallFolder.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/ui/ZanUIComponentDesc.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/widgets/ButtonBar.h"
#include "framework/widgets/PagedList.h"
#include "framework/widgets/PagedListControl.h"
#include "framework/widgets/UIComponentScrollIndicator.h"
#include "framework/widgets/UIComponentScrollableList.h"
#include "framework/widgets/UIComponentText.h"

#include <string>

namespace {

using Desc = ZanUIComponentDesc;

constexpr DWORD kWhite = 0xF2F5F3;
constexpr LONG kListWidth = 300;
constexpr LONG kRowHeight = 60;
// Both lists get more rows than they can show: nine rows of 60 pixels need 540 where the
// scrollable list has 240, and seven need 420 where the paged list has 180.
constexpr int kScrollRows = 9;
constexpr int kPagedRows = 7;

std::wstring resource(const std::wstring& name)
{
    return InstallFolder::instance()->getFolder() + L"Resources\\" + name;
}

} // namespace

GalleryListsBoard::GalleryListsBoard(ZanUIDisplay* display, ZanUIInputManager* input, ZanUIEffectManager* effects,
    ZanUIComponentFactory* factory, UINT layer)
    : ZanUIComponent(display)
    , m_factory(factory)
    , m_layer(layer)
{
    // A bar of three tabs, the middle one selected.
    auto* tabs = new ButtonBar(display);
    place(tabs, 0, 0);
    const wchar_t* sides[] = { L"l", L"m", L"r" };
    const wchar_t* labels[] = { L"car.png", L"phone.png", L"music.png" };
    for (int index = 0; index < 3; ++index) {
        // The skin's middle tab is asked for 10 pixels wider than the outer two.
        std::wstring width = index == 1 ? L"172" : L"162";
        std::wstring side = sides[index];
        Desc desc;
        desc.kind = Desc::kButton;
        desc.alignment = kAlignLeft | kAlignTop;
        desc.imageNames = { L"<Tab_" + side + L"_default>(" + width + L",112)",
            L"<Tab_" + side + L"_pressed>(" + width + L",112)", L"", L"", L"", resource(labels[index]) };
        ZanUIComponent* made = nullptr;
        // A tab that cannot be made is left out, and the others keep their tags because these come
        // from the index: the middle tab has tag 2 in any case.
        if (FAILED(m_factory->createComponent(desc, &made, false))) continue;
        auto* tab = static_cast<ZanUIComponentButton*>(made);
        // Latch mode keeps a tapped tab selected until another one takes over.
        tab->setMode(ZanUIComponentButton::kModeLatch);
        tab->setClickPolicy(ZanUIComponentButton::kClickAtPress);
        tab->setTag(index + 1);
        // place has set the layer of the bar only, so each tab gets its own here.
        tab->setLayer(m_layer);
        tabs->addChild(tab);
    }
    tabs->setSize(fixedFromInt(480), fixedFromInt(112));
    // Done after the tabs are in the bar, since the tag is looked up among them.
    tabs->selectByTag(2);

    // A scrollable list and its indicator.
    auto* list = new UIComponentScrollableList(display, input);
    place(list, 20, 128);
    list->setSize(fixedFromInt(kListWidth), fixedFromInt(4 * kRowHeight));
    for (int index = 1; index <= kScrollRows; ++index)
        list->addItem(row(L"Scrollable row " + std::to_wstring(index), kListWidth, kRowHeight), true);
    Desc indicatorDesc;
    indicatorDesc.kind = Desc::kScrollIndicator;
    ZanUIComponent* indicator = nullptr;
    if (SUCCEEDED(m_factory->createComponent(indicatorDesc, &indicator, false))) {
        // The list ends at x 320, so the indicator stands 10 pixels to its right and has the same
        // height.
        place(indicator, 30 + kListWidth, 128);
        indicator->setSize(fixedFromInt(10), fixedFromInt(4 * kRowHeight));
        // The cast gives the list the indicator's own type, through which it can follow the list's
        // movement.
        list->setMovementListener(static_cast<UIComponentScrollIndicator*>(indicator));
    }

    // A paged list and its arrows.
    auto* paged = new PagedList(display, input);
    place(paged, 20, 384);
    paged->setSize(fixedFromInt(kListWidth), fixedFromInt(3 * kRowHeight));
    ZanUIComponent* items[kPagedRows] = {};
    for (int index = 0; index < kPagedRows; ++index)
        items[index] = row(L"Paged item " + std::to_wstring(index + 1), kListWidth, kRowHeight);
    paged->addItems(items, true, kPagedRows);
    auto* control = new PagedListControl(display, input, effects, factory);
    place(control, 360, 384);
    // The two are connected in both directions: the arrows report to the list, and the list
    // reports back to the arrows.
    control->setListener(paged);
    paged->setPagedListListener(control);
}

// Turns a window pixel into an offset from the window's centre, as positions are counted from
// there: top 128 in a window 800 high becomes -272.
void GalleryListsBoard::place(ZanUIComponent* component, LONG left, LONG top)
{
    ZanUIDisplay* display = getDisplay();
    component->setAlignment(kAlignLeft | kAlignTop);
    component->setPosition(
        fixedFromInt(left - display->getWidth() / 2), fixedFromInt(top - display->getHeight() / 2), 0);
    component->setLayer(m_layer);
    addChild(component);
}

// The size goes into the description, so the label is made as a full row and not fitted to its
// text. The row is not put on the board; the caller hands it to a list, so the layer is set here.
ZanUIComponent* GalleryListsBoard::row(const std::wstring& text, LONG width, LONG height)
{
    Desc desc;
    desc.kind = Desc::kText;
    desc.width = fixedFromInt(width);
    desc.height = fixedFromInt(height);
    desc.alignment = kAlignLeft | kAlignTop;
    desc.texts = { text };
    ZanUIComponent* made = nullptr;
    if (FAILED(m_factory->createComponent(desc, &made, false))) return nullptr;
    auto* label = static_cast<UIComponentText*>(made);
    label->setFont(fixedFromInt(30), L"", false, false, false, false);
    label->setColour(kWhite);
    label->setLayer(m_layer);
    return label;
}
