#include "DemoApplication.h"

#include "DemoPage.h"
#include "framework/host/PageManager.h"
#include "framework/host/UISystem.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIDisplay.h"

#include <cstdio>

namespace {

constexpr const wchar_t* kHome = L"home";
constexpr const wchar_t* kSecond = L"second";
constexpr const wchar_t* kDialog = L"dialog";

void print(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

void DemoApplication::init()
{
    UISystem* system = UISystem::instance();
    ZanUIDisplay* display = system->getDisplay();
    PageManager* pages = system->getPageManager();
    if (FAILED(ZanUIComponentFactory::create(&m_factory, display))) return;
    m_images = std::make_unique<DemoImages>(display);

    auto makePage = [&](const wchar_t* name, DemoPage::Colours colours, DemoPage::Transitions entering,
                        DemoPage::Transitions leaving, bool fading) {
        auto* page = new DemoPage(
            display, system->getEffectManager(), pages, name, colours, std::move(entering), std::move(leaving), fading);
        display->getRoot()->addChild(page);
        pages->registerPage(page);
        return page;
    };
    DemoPage* home = makePage(kHome, { 0x12433B, 0x0B2621, 255 },
        { { L"", Page::kSlideInFromBelow }, { kSecond, Page::kSlideInFromLeft } }, { { kSecond, Page::kSlideOutLeft } },
        false);
    DemoPage* second = makePage(kSecond, { 0x1B2A4A, 0x0E1628, 255 }, { { kHome, Page::kSlideInFromRight } },
        { { kHome, Page::kSlideOutRight } }, false);
    DemoPage* dialog = makePage(kDialog, { 0x6A5A8C, 0x3A2F55, 230 }, {}, {}, true);

    ZanUIInputManager* input = system->getInputManager();
    home->addButton(input, m_factory, DemoImages::kArrowRight, 0, 0, kNext, this);
    second->addButton(input, m_factory, DemoImages::kArrowLeft, 0, -100, kBack, this);
    second->addButton(input, m_factory, DemoImages::kSquare, 0, 100, kOpenDialog, this);
    dialog->addButton(input, m_factory, DemoImages::kCross, 0, 0, kCloseDialog, this);
    pages->goToPage(kHome);
    print("ready");
}

void DemoApplication::onClick(ZanUIComponentButton* button)
{
    PageManager* pages = UISystem::instance()->getPageManager();
    switch (button->getTag()) {
    case kNext:
        print("click next");
        pages->goToPage(kSecond);
        break;
    case kBack:
        print("click back");
        pages->goToPage(kHome);
        break;
    case kOpenDialog:
        print("click dialog");
        pages->goToPage(kDialog);
        break;
    case kCloseDialog:
        print("click close");
        pages->goToPage(kSecond);
        break;
    }
}

void DemoApplication::shutdown()
{
    if (UISystem* system = UISystem::instance()) system->getDisplay()->getRoot()->removeAllChildren();
    m_images.reset();
}

void DemoApplication::destroy()
{
    if (m_factory) m_factory->destroy();
    m_factory = nullptr;
}
