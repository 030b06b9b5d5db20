/*
 * Builds the demo's pages and moves between them. init puts the images into the cache, creates and
 * registers the pages, fills them with boards and buttons, and only then shows the first one. A
 * click comes back to onClick, whose button tag selects the next page. Progress is printed to
 * standard output, where another program can follow it, and shutdown takes the pages down before
 * the images.
 */
#include "DemoApplication.h"

#include "DemoPage.h"
#include "GalleryBoard.h"
#include "GalleryListsBoard.h"
#include "framework/base/InstallFolder.h"
#include "framework/host/PageManager.h"
#include "framework/host/UISystem.h"
#include "framework/ui/StretchTemplateStore.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIDisplay.h"

#include <cstdio>

namespace {

// These names are both the keys for goToPage and the keys in the transition tables, so a page has
// to be registered under the same name.
constexpr const wchar_t* kHome = L"home";
constexpr const wchar_t* kSecond = L"second";
constexpr const wchar_t* kDialog = L"dialog";
constexpr const wchar_t* kGallery = L"gallery";
constexpr const wchar_t* kGalleryLists = L"gallery-lists";
// The gallery's parts are drawn above its background.
constexpr UINT kGalleryLayer = 3;

void print(const char* line)
{
    std::printf("%s\n", line);
    // Output to a pipe is held back in a buffer; without the flush a program waiting for the line
    // would not see it in time.
    std::fflush(stdout);
}

} // namespace

void DemoApplication::init()
{
    UISystem* system = UISystem::instance();
    ZanUIDisplay* display = system->getDisplay();
    PageManager* pages = system->getPageManager();
    ZanUIComponentFactory* factory = system->getComponentFactory();
    std::wstring resources = InstallFolder::instance()->getFolder() + L"Resources";
    system->getStretchTemplates()->load(resources + L"\\StretchTemplates.txt", resources);
    // Has to come before the buttons, which are given these images by name.
    m_images = std::make_unique<DemoImages>(display);

    // Creates a page, hangs it under the root, where shutdown will remove it, and registers it so
    // that goToPage can find it.
    auto makePage = [&](const wchar_t* name, DemoPage::Colours colours, DemoPage::Transitions entering,
                        DemoPage::Transitions leaving, bool fading) {
        auto* page = new DemoPage(
            display, system->getEffectManager(), pages, name, colours, std::move(entering), std::move(leaving), fading);
        display->getRoot()->addChild(page);
        pages->registerPage(page);
        return page;
    };
    // Each table entry names the other page of the change, and the two sides must match: when
    // second slides out to the right, home slides in from the left, so both move the same way.
    DemoPage* home = makePage(kHome, { 0x12433B, 0x0B2621, 255 },
        { { L"", Page::kSlideInFromBelow }, { kSecond, Page::kSlideInFromLeft },
            { kGalleryLists, Page::kSlideInFromLeft } },
        { { kSecond, Page::kSlideOutLeft }, { kGallery, Page::kSlideOutLeft } }, false);
    DemoPage* second = makePage(kSecond, { 0x1B2A4A, 0x0E1628, 255 }, { { kHome, Page::kSlideInFromRight } },
        { { kHome, Page::kSlideOutRight } }, false);
    // It has no slides of its own and no other page lists one for it; it only fades.
    DemoPage* dialog = makePage(kDialog, { 0x6A5A8C, 0x3A2F55, 230 }, {}, {}, true);
    DemoPage* gallery = makePage(kGallery, { 0x1C2621, 0x101713, 255 },
        { { L"", Page::kSlideInFromBelow }, { kHome, Page::kSlideInFromRight } },
        { { kGalleryLists, Page::kSlideOutLeft } }, false);
    gallery->addChild(new GalleryBoard(display, factory, kGalleryLayer));
    DemoPage* galleryLists = makePage(kGalleryLists, { 0x1C2621, 0x101713, 255 },
        { { L"", Page::kSlideInFromBelow }, { kGallery, Page::kSlideInFromRight } },
        { { kHome, Page::kSlideOutRight } }, false);
    galleryLists->addChild(
        new GalleryListsBoard(display, system->getInputManager(), system->getEffectManager(), factory, kGalleryLayer));

    ZanUIInputManager* input = system->getInputManager();
    // The two numbers are the offset from the page's middle. The tag after them is what onClick
    // gets back from the button.
    home->addButton(input, factory, DemoImages::kArrowRight, 0, 0, kNext, this);
    home->addButton(input, factory, DemoImages::kSquare, 0, 200, kOpenGallery, this);
    second->addButton(input, factory, DemoImages::kArrowLeft, 0, -100, kBack, this);
    second->addButton(input, factory, DemoImages::kSquare, 0, 100, kOpenDialog, this);
    dialog->addButton(input, factory, DemoImages::kCross, 0, 0, kCloseDialog, this);
    gallery->addButton(input, factory, DemoImages::kArrowRight, 130, 300, kNextGallery, this);
    galleryLists->addButton(input, factory, DemoImages::kArrowLeft, -120, 298, kCloseGallery, this);
    // Any value other than the two gallery ones starts on home. This comes last, when all pages
    // are registered and have their buttons.
    pages->goToPage(m_firstPage == kFirstGallery ? kGallery
            : m_firstPage == kFirstGalleryLists  ? kGalleryLists
                                                 : kHome);
    print("ready");
}

// Each case prints its line before it changes the page, so the click can be told apart from the
// page appearing. A tag not listed is ignored.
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
        // The dialog is opened from the second page only, so closing it leads back there.
        pages->goToPage(kSecond);
        break;
    case kOpenGallery:
        print("click gallery");
        pages->goToPage(kGallery);
        break;
    case kNextGallery:
        print("click gallery next");
        pages->goToPage(kGalleryLists);
        break;
    case kCloseGallery:
        print("click gallery back");
        // Leads from the lists straight to home, not back through the gallery, which closes the
        // round.
        pages->goToPage(kHome);
        break;
    }
}

void DemoApplication::shutdown()
{
    // The UI system may not exist; the images are let go in either case.
    if (UISystem* system = UISystem::instance()) system->getDisplay()->getRoot()->removeAllChildren();
    // Drops the demo's own texture references now, after the buttons are gone, instead of whenever
    // the application object is destroyed.
    m_images.reset();
}
