// The factory's making of components: what each kind is made of at once, what its request loads, and how the
// loaded textures are put into it.
#include "framework/base/AsyncCallQueue.h"
#include "framework/base/IZanTaskListenerEx.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/IZanUIEffectCallback.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIComponentRequest.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUIEffectCallback.h"
#include "framework/ui/ZanUIEffectManager.h"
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
#include "framework/widgets/UIComponentText.h"
#include "framework/widgets/UIComponentTextInput.h"
#include "framework/widgets/UIWaitingComponent.h"
#include "framework/widgets/ZanUIComponentImage.h"

#include <new>

namespace {

using Desc = ZanUIComponentDesc;

constexpr size_t kButtonSlots = ZanUIComponentButton::kImageCount;
constexpr size_t kStateButtonSlots = UIComponentStateButton::kImageCount;
constexpr size_t kClockSlots = 3;
constexpr UINT kStateLabelLayer = 5;
constexpr UINT kButtonLabelLayer = 7;

// Runs a posted request on the deferred-call thread.
class RequestTask : public IZanTaskListenerEx {
public:
    // The queue hands back the request that createComponent posted. runRequest takes it over and
    // may delete it, so it is not touched afterwards.
    INT onTask(LPVOID parameter, WORD slot) override
    {
        auto* request = static_cast<ZanUIComponentRequest*>(parameter);
        request->factory->runRequest(request);
        return 0;
    }
};

// It holds no state, so one object serves all requests, and its static storage keeps it alive
// while calls are queued.
RequestTask s_requestTask;

// Carries a background request's textures to the UI thread: the effect manager's step, the first after the
// request finished loading, completes it. Should the effect go without ever running, the request goes with it.
class HandOver : public IZanUIEffectCallback {
public:
    explicit HandOver(ZanUIComponentRequest* request)
        : m_request(request)
    {
    }
    // The pointer is still set only when the finished event never came; after a completed
    // hand-over there is nothing left to discard.
    ~HandOver() override
    {
        if (m_request) ZanUIComponentFactory::discardHandOver(m_request);
    }

    void onEffectEvent(int event, ZanUIEffect* effect) override
    {
        if (event != kFinished || m_request == nullptr) return;
        ZanUIComponentRequest* request = m_request;
        // Cleared first, because completeHandOver deletes the request and the destructor would
        // otherwise discard it a second time.
        m_request = nullptr;
        ZanUIComponentFactory::completeHandOver(request);
    }

private:
    ZanUIComponentRequest* m_request;
};

// From 16.16 to whole pixels. Zero and negative sizes give 0; cast to unsigned, a negative one
// would become a huge size.
UINT pixels(LONG value)
{
    return value > 0 ? static_cast<UINT>(fixedToInt(value)) : 0;
}

bool isKind(UINT kind, std::initializer_list<UINT> kinds)
{
    for (UINT candidate : kinds) {
        if (kind == candidate) return true;
    }
    return false;
}

} // namespace

// Makes the bare component at once and then loads its images, on the queue or before returning.
// Success means only that the component exists: an image that fails to load is not reported, and
// after a background call the pictures come later.
HRESULT ZanUIComponentFactory::createComponent(
    const ZanUIComponentDesc& desc, ZanUIComponent** component, bool loadInBackground)
{
    if (component == nullptr) return E_INVALIDARG;
    *component = nullptr;
    if (desc.kind < 1 || desc.kind > Desc::kLastKind) return E_INVALIDARG;
    // makeComponent uses the parameter of a halo as its content node, so it has to be there.
    if (desc.kind == Desc::kHalo && desc.parameter == nullptr) return E_INVALIDARG;
    HRESULT result = S_OK;
    ZanUIComponent* made = makeComponent(desc, loadInBackground, &result);
    if (made == nullptr) return result;
    *component = made;
    // These kinds have no request of their own. The picture of a waiting indicator was already
    // requested by the nested createComponent call in makeComponent.
    if (isKind(desc.kind, { Desc::kText, Desc::kTextInput, Desc::kScrollIndicator, Desc::kWaitingIndicator }))
        return S_OK;

    auto* request = new (std::nothrow) ZanUIComponentRequest(desc, made, this);
    // Without memory for the request the caller still gets the component, only without pictures.
    if (request == nullptr) return S_OK;
    // Copied now, while the caller's variable exists; a background load may run after this call
    // has returned.
    if (isKind(desc.kind, { Desc::kShapeButton, Desc::kRemoteShapeButton, Desc::kInputShapeButton }) && desc.parameter)
        request->parameterFlags = *static_cast<const UINT*>(desc.parameter);
    if (loadInBackground && m_queue) {
        // Listed before it is posted: should the component go meanwhile, its entry goes with it.
        request->handOver = true;
        expectHandOver(request);
        WORD slot = 0;
        // Once posted, the request belongs to the other thread and may already be deleted, so it
        // is not used again on this path.
        if (SUCCEEDED(m_queue->postEx(&s_requestTask, &slot, request))) return S_OK;
        // The post failed, so the request leaves the list and becomes an ordinary one, which
        // runRequest applies and deletes on this thread.
        takeHandOver(request);
        request->handOver = false;
    }
    runRequest(request);
    return S_OK;
}

// The result starts as out of memory, so the paths that return null for want of an object need not
// set it. Most kinds leave the switch and get their size and alignment at the end. No pictures are
// put in here; that is left to applyRequest.
ZanUIComponent* ZanUIComponentFactory::makeComponent(
    const ZanUIComponentDesc& desc, bool loadInBackground, HRESULT* result)
{
    *result = E_OUTOFMEMORY;
    ZanUIDisplay* display = m_display;
    ZanUIComponent* component = nullptr;
    switch (desc.kind) {
    case Desc::kImage:
    case Desc::kRemoteImage: {
        auto* image = new (std::nothrow) ZanUIComponentImage(display);
        if (image == nullptr) return nullptr;
        auto* sprite = new (std::nothrow) ZanUINodeSprite(display, nullptr);
        // Keeps the image from drawing a blank shape while its texture is still loading.
        if (sprite) sprite->setDrawUntextured(false);
        // The sprite is only handed over here; applyRequest sizes it and adds it as a child once
        // the texture has come. It may be null, which applyRequest checks.
        image->setSprite(sprite);
        component = image;
        break;
    }
    case Desc::kButton: {
        auto* button = new (std::nothrow) ZanUIComponentButton(display, m_input, m_effects, this);
        if (button == nullptr) return nullptr;
        button->setAlignment(desc.alignment);
        button->createSprites();
        component = button;
        break;
    }
    case Desc::kLabelButton: {
        auto* button = new (std::nothrow) UIComponentLabelButton(display, m_input, m_effects, this);
        if (button == nullptr) return nullptr;
        button->setAlignment(desc.alignment);
        button->createSprites();
        // The label is optional: without memory for it the button is still returned.
        if (auto* label = new (std::nothrow) UIComponentText(display)) {
            label->setBackgroundRendering(false);
            label->setLayer(kButtonLabelLayer);
            label->setSize(desc.width, desc.height);
            label->setText(desc.text(0), false);
            button->setLabel(label);
        }
        component = button;
        break;
    }
    case Desc::kCheckBox:
    case Desc::kRadioButton: {
        // The two classes are siblings, so one branch is cast to the base to give the conditional
        // expression a common type.
        UIComponentStateButton* button = desc.kind == Desc::kCheckBox
            ? static_cast<UIComponentStateButton*>(new (std::nothrow) UIComponentCheckBox(display, m_input))
            : new (std::nothrow) UIComponentRadioButton(display, m_input);
        if (button == nullptr) return nullptr;
        auto* label = new (std::nothrow) UIComponentText(display);
        if (label) {
            label->setAlignment(ZanUINode::kAlignLeft | ZanUINode::kAlignMiddle);
            label->setLayer(kStateLabelLayer);
            label->setText(desc.text(0), true);
        }
        button->createParts(label);
        component = button;
        break;
    }
    case Desc::kText: {
        auto* text = new (std::nothrow) UIComponentText(display);
        if (text == nullptr) return nullptr;
        text->setSize(desc.width, desc.height);
        text->setAlignment(desc.alignment);
        // Without a width the text is as wide as it needs.
        text->setText(desc.text(0), desc.width == 0);
        *result = S_OK;
        // Returned before the shared setSize, which would set the width of a text that sized
        // itself back to 0.
        return text;
    }
    case Desc::kTextInput:
        component = new (std::nothrow) UIComponentTextInput(display, m_effects, m_input, m_softKeyBar, desc.text(0));
        break;
    case Desc::kScrollIndicator: {
        auto* indicator = new (std::nothrow) UIComponentScrollIndicator(display, m_effects);
        if (indicator == nullptr) return nullptr;
        // The code create returned is dropped: the caller sees out of memory for any failure here.
        if (FAILED(indicator->create())) {
            indicator->release();
            return nullptr;
        }
        component = indicator;
        break;
    }
    case Desc::kWaitingIndicator: {
        auto* indicator = new (std::nothrow) UIWaitingComponent(display, m_effects);
        if (indicator == nullptr) return nullptr;
        ZanUIInterpolationEffect* fade = nullptr;
        auto* callback
            = new (std::nothrow) ZanUIEffectCallback<UIWaitingComponent>(indicator, &UIWaitingComponent::onFadeEvent);
        // The callback passes to the effect only if the effect is made; otherwise it is deleted
        // below. Without an effect manager the indicator is still returned, with no fade effect.
        if (m_effects && callback && SUCCEEDED(m_effects->createInterpolationEffect(callback, &fade))) {
            // All values are zero, so the indicator starts invisible and stays so until its owner
            // restarts the effect with others.
            fade->setupSingle(
                0, 0, 0, 0, ZanUIInterpolationEffect::kModeLinear, ZanUIInterpolationEffect::kCurveLinear);
            // The indicator stores the bare pointer for later fades, so the effect must outlast
            // its first run.
            fade->setKeep(true);
            m_effects->add(fade, nullptr);
            indicator->setFadeEffect(fade);
        } else {
            delete callback;
        }
        // The inner image takes the same picture and size but the default alignment, since the
        // caller's alignment is applied to the indicator around it.
        ZanUIComponentDesc imageDesc = desc;
        imageDesc.kind = Desc::kImage;
        imageDesc.alignment = ZanUINode::kAlignDefault;
        ZanUIComponent* image = nullptr;
        // The nested request names the image as its component, so a background load fills it in
        // without involving the indicator. On failure the indicator simply has no image.
        if (SUCCEEDED(createComponent(imageDesc, &image, loadInBackground)))
            indicator->setImage(static_cast<ZanUIComponentImage*>(image));
        component = indicator;
        break;
    }
    case Desc::kShapeButton:
    case Desc::kRemoteShapeButton:
    case Desc::kInputShapeButton:
        // Only the input kind is given the input manager; the other two get null.
        component = new (std::nothrow)
            UIComponentShapeButton(display, desc.kind == Desc::kInputShapeButton ? m_input : nullptr);
        break;
    case Desc::kHalo: {
        auto* halo = new (std::nothrow) UIComponentHalo(display);
        if (halo == nullptr) return nullptr;
        halo->setContent(static_cast<ZanUINode*>(desc.parameter));
        component = halo;
        break;
    }
    case Desc::kAnalogClock:
        component = new (std::nothrow) UIComponentAnalogClock(display);
        break;
    default:
        *result = E_INVALIDARG;
        return nullptr;
    }
    // Catches the kinds above that did not test their allocation themselves.
    if (component == nullptr) return nullptr;
    component->setSize(desc.width, desc.height);
    component->setAlignment(desc.alignment);
    *result = S_OK;
    return component;
}

// Takes over the request: each path deletes it or passes it to a HandOver, so callers must not use
// it afterwards. A posted request runs on the queue's thread, another on the thread of the caller.
// The slow loading comes first, and the component is touched only by a direct apply or a completed
// hand-over.
HRESULT ZanUIComponentFactory::runRequest(ZanUIComponentRequest* request)
{
    if (request == nullptr) return S_OK;
    loadRequestImages(request);
    // No other thread is involved, so the textures go into the component at once.
    if (!request->handOver) {
        applyRequest(request);
        delete request;
        return S_OK;
    }
    if (m_effects == nullptr) {
        // Without an effect manager no thread is the UI thread to hand over to.
        completeHandOver(request);
        return S_OK;
    }
    auto* handOver = new (std::nothrow) HandOver(request);
    if (handOver == nullptr) {
        // With nothing to carry the textures across, they are dropped and the component stays
        // without pictures.
        discardHandOver(request);
        return S_OK;
    }
    ZanUIInterpolationEffect* effect = nullptr;
    if (FAILED(m_effects->createInterpolationEffect(handOver, &effect))) {
        // The request goes with it, its images unused.
        delete handOver;
        return S_OK;
    }
    // Nothing is animated; the effect is there only for its finished event.
    effect->setupSingle(0, 0, 0, 0, ZanUIInterpolationEffect::kModeLinear, ZanUIInterpolationEffect::kCurveLinear);
    // From here the UI thread may complete and delete the request at any moment.
    m_effects->add(effect, nullptr);
    return S_OK;
}

// A request that is no longer listed has lost its component or its factory. Nothing is applied
// then and neither pointer is followed; the request is only deleted.
void ZanUIComponentFactory::completeHandOver(ZanUIComponentRequest* request)
{
    // The factory's destroy takes its entries out too, so a listed request has a live factory.
    if (takeHandOver(request)) request->factory->applyRequest(request);
    delete request;
}

void ZanUIComponentFactory::discardHandOver(ZanUIComponentRequest* request)
{
    // Taken out before the delete, so the list keeps no pointer to a dead request. Whether it was
    // still listed makes no difference here.
    takeHandOver(request);
    delete request;
}

// A texture supplied in the description wins over a file name. An empty name and a failed load
// both give null, so a caller cannot tell an unused slot from a broken one.
ZanUITexture* ZanUIComponentFactory::loadSlot(
    const ZanUIComponentRequest& request, size_t slot, UINT flags, bool remote, UINT width, UINT height, UINT sizeMode)
{
    if (ZanUITexture* preset = request.desc.presetTexture(slot)) return preset;
    std::wstring name = request.desc.imageName(slot);
    ZanUITexture* texture = nullptr;
    if (name.empty() || FAILED(loadTexture(name, flags, &texture, remote, width, height, sizeMode))) return nullptr;
    return texture;
}

// Fills the textures in slot order, which applyRequest relies on when it takes them by index. A
// missing picture is normally stored as null: if slot 1 of a button fails, slot 2 still lands at
// index 2. The component itself is not touched, since this may run on the queue's thread.
void ZanUIComponentFactory::loadRequestImages(ZanUIComponentRequest* request)
{
    const ZanUIComponentDesc& desc = request->desc;
    std::vector<ZanUITexture*>& textures = request->textures;
    UINT width = pixels(desc.width);
    UINT height = pixels(desc.height);
    switch (desc.kind) {
    case Desc::kImage:
    case Desc::kRemoteImage:
        textures.push_back(
            loadSlot(*request, 0, desc.textureFlags, desc.kind == Desc::kRemoteImage, width, height, desc.sizeMode));
        return;
    case Desc::kButton:
    case Desc::kLabelButton:
    case Desc::kCheckBox:
    case Desc::kRadioButton: {
        // Relies on the order of the kind numbers: of the four kinds here, the two plain buttons
        // must be at or below kLabelButton and the check box and radio button above it.
        size_t count = desc.kind <= Desc::kLabelButton ? kButtonSlots : kStateButtonSlots;
        for (size_t slot = 0; slot < count; ++slot)
            textures.push_back(loadSlot(*request, slot, 0, false, 0, 0, ZanUIDisplay::kSizeExact));
        return;
    }
    case Desc::kShapeButton:
    case Desc::kRemoteShapeButton:
    case Desc::kInputShapeButton:
        // The first picture is loaded as a local one even for the remote kind; only the second can
        // be remote.
        textures.push_back(loadSlot(*request, 0, request->parameterFlags, false, width, height, desc.sizeMode));
        if (desc.imageNames.size() >= 2) {
            textures.push_back(loadSlot(*request, 1, request->parameterFlags, desc.kind == Desc::kRemoteShapeButton,
                width, height, desc.sizeMode));
        }
        return;
    case Desc::kHalo:
        // A failure ends the loads.
        for (size_t slot = 0; slot < 2 && slot < desc.imageNames.size(); ++slot) {
            ZanUITexture* texture = loadSlot(*request, slot, 0, false, 0, 0, ZanUIDisplay::kSizeExact);
            // No null is stored here, unlike for the other kinds: without the picture of slot 0,
            // slot 1 is not tried and the list stays empty.
            if (texture == nullptr) return;
            textures.push_back(texture);
        }
        return;
    case Desc::kAnalogClock:
        for (size_t slot = 0; slot < kClockSlots; ++slot)
            textures.push_back(loadSlot(*request, slot, 0, false, 0, 0, ZanUIDisplay::kSizeExact));
        return;
    default:
        return;
    }
}

// Moves the loaded textures into the component, which must still exist. The casts rely on
// makeComponent having made the matching class for the same kind. For a background request this
// runs through completeHandOver, after the check that it is still listed.
void ZanUIComponentFactory::applyRequest(ZanUIComponentRequest* request)
{
    const ZanUIComponentDesc& desc = request->desc;
    ZanUIComponent* component = request->component;
    switch (desc.kind) {
    case Desc::kImage:
    case Desc::kRemoteImage: {
        auto* image = static_cast<ZanUIComponentImage*>(component);
        ZanUINodeSprite* sprite = image->getSprite();
        if (sprite == nullptr) return;
        // Size and alignment are read from the component, not the description, so changes made
        // while the texture was loading are kept.
        sprite->setSize(image->getWidth(), image->getHeight());
        sprite->setAlignment(image->getAlignment());
        image->setTexture(request->takeTexture(0));
        // One missing side is enough: an image of 100 by 0 has both sides set to 0, as has one
        // that keeps its aspect.
        bool natural
            = image->getWidth() == 0 || image->getHeight() == 0 || desc.sizeMode == ZanUIDisplay::kSizeKeepAspect;
        if (natural) image->setSize(0, 0);
        // Added last, when the sprite already has its size, alignment and texture.
        image->addChild(sprite);
        return;
    }
    case Desc::kButton:
    case Desc::kLabelButton: {
        // The array has a place for each slot, and those without a picture stay null.
        ZanUITexture* textures[kButtonSlots] = {};
        for (size_t slot = 0; slot < kButtonSlots; ++slot)
            textures[slot] = request->takeTexture(slot);
        static_cast<ZanUIComponentButton*>(component)->showImages(textures);
        return;
    }
    case Desc::kCheckBox:
    case Desc::kRadioButton: {
        ZanUITexture* textures[kStateButtonSlots] = {};
        for (size_t slot = 0; slot < kStateButtonSlots; ++slot)
            textures[slot] = request->takeTexture(slot);
        static_cast<UIComponentStateButton*>(component)->setImages(textures);
        return;
    }
    case Desc::kShapeButton:
    case Desc::kRemoteShapeButton:
    case Desc::kInputShapeButton: {
        auto* button = static_cast<UIComponentShapeButton*>(component);
        ZanUITexture* colour = request->takeTexture(0);
        button->setTextures(colour, request->takeTexture(1));
        // The size comes from the description, so one set on the button during a background load
        // is replaced.
        button->setSize(desc.width, desc.height);
        return;
    }
    case Desc::kHalo: {
        auto* halo = static_cast<UIComponentHalo*>(component);
        // Slot 0 is the back picture, but setTextures takes it second, so the order is turned
        // round here.
        ZanUITexture* back = request->takeTexture(0);
        halo->setTextures(request->takeTexture(1), back);
        halo->setSize(desc.width, desc.height);
        return;
    }
    case Desc::kAnalogClock: {
        auto* clock = static_cast<UIComponentAnalogClock*>(component);
        ZanUITexture* dial = request->takeTexture(0);
        ZanUITexture* hourHand = request->takeTexture(1);
        clock->setTextures(dial, hourHand, request->takeTexture(2));
        LONG width = desc.width;
        LONG height = desc.height;
        // One missing side makes both come from the dial: 120 by 0 with a dial of 200 by 200
        // becomes 200 by 200. Without a dial the given values stay, zeros included.
        if ((width == 0 || height == 0) && dial) {
            // Texture sizes are whole pixels, while component sizes are 16.16.
            width = fixedFromInt(static_cast<LONG>(dial->getWidth()));
            height = fixedFromInt(static_cast<LONG>(dial->getHeight()));
        }
        clock->setSize(width, height);
        return;
    }
    default:
        return;
    }
}
