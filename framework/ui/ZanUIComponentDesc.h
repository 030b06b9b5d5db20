// What a caller asks the component factory for: the kind, the size, the alignment, the image names, the texts.
// Filled on the caller's stack; copies are independent (the factory's background request keeps one).
#pragma once

#include "framework/ui/ZanUINode.h"

#include <platform/types.h>
#include <string>
#include <vector>

class ZanUITexture;

struct ZanUIComponentDesc {
    // The kinds the factory makes.
    static constexpr UINT kImage = 1;
    static constexpr UINT kRemoteImage = 2;
    static constexpr UINT kButton = 3;
    static constexpr UINT kLabelButton = 4;
    static constexpr UINT kCheckBox = 5;
    static constexpr UINT kRadioButton = 6;
    static constexpr UINT kText = 7;
    static constexpr UINT kTextInput = 8;
    static constexpr UINT kScrollIndicator = 9;
    static constexpr UINT kWaitingIndicator = 10;
    static constexpr UINT kShapeButton = 11;
    static constexpr UINT kRemoteShapeButton = 12;
    static constexpr UINT kInputShapeButton = 13;
    static constexpr UINT kHalo = 14;
    static constexpr UINT kAnalogClock = 15;
    static constexpr UINT kLastKind = kAnalogClock;

    // 16.16; 0 takes the size from the first image.
    LONG width = 0;
    LONG height = 0;
    // ZanUIDisplay::kSizeExact or kSizeKeepAspect (the component then takes the fitted size).
    UINT sizeMode = 0;
    // ZanUIDisplay's texture flags; part of the cache key.
    UINT textureFlags = 0;
    UINT kind = 0;
    UINT alignment = ZanUINode::kAlignDefault;
    // One per image slot of the kind; an empty name leaves its slot empty.
    std::vector<std::wstring> imageNames;
    // A slot with a texture here is not loaded; each is one texture-cache reference that passes to the component.
    std::vector<ZanUITexture*> presetTextures;
    std::vector<std::wstring> texts;
    // Kinds 11 to 13: a UINT* to the texture flags of their images; kind 14: the content node.
    void* parameter = nullptr;

    // The preset texture of a slot, or null.
    ZanUITexture* presetTexture(size_t slot) const
    {
        return slot < presetTextures.size() ? presetTextures[slot] : nullptr;
    }
    // The name of a slot, empty when there is none.
    std::wstring imageName(size_t slot) const { return slot < imageNames.size() ? imageNames[slot] : std::wstring(); }
    std::wstring text(size_t index) const { return index < texts.size() ? texts[index] : std::wstring(); }
};
