/*
 * Turns the layer lists into text by walking the layers from index 0 up and, in each, the chain of
 * nodes from its head, with one line per node from lineOf. Box edges are rounded before the
 * window's origin is added; alpha and image name come from sprites alone.
 */
#include "framework/ui/SceneListing.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/ui/ZanUITexture.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <platform/utf.h>
#include <typeinfo>
#include <vector>

namespace {

std::string className(const ZanUINode& node)
{
    const char* mangled = typeid(node).name();
    int status = 0;
    // The demangler allocates with malloc, so its result must go back through free; when it fails,
    // the mangled name is used.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

// The nearest whole pixel of a 16.16 value.
LONG wholePixel(std::int64_t value)
{
    return static_cast<LONG>((value + kFixedHalf) >> 16);
}

std::string lineOf(const ZanUINode& node, UINT layer, POINT origin)
{
    ZanUINode::ScreenBox box = node.screenBox();
    LONG left = origin.x + wholePixel(box.left);
    LONG top = origin.y + wholePixel(box.top);
    // The sum is rounded, not the width: a left of 0.4 and a width of 0.4 end at pixel 1, where a
    // box that starts at 0.8 also begins.
    LONG right = origin.x + wholePixel(box.left + box.width);
    LONG bottom = origin.y + wholePixel(box.top + box.height);
    std::string alpha = "-";
    std::string image = "-";
    if (const auto* sprite = dynamic_cast<const ZanUINodeSprite*>(&node)) {
        char text[16];
        std::snprintf(text, sizeof text, "%.3f", fixedToDouble(sprite->getAlpha()));
        alpha = text;
        const ZanUITexture* texture = sprite->getTexture(0);
        if (texture && !texture->getImageName().empty()) image = velmora::platform::toUtf8(texture->getImageName());
    }
    return className(node) + "\t" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + ","
        + std::to_string(bottom) + "\t" + std::to_string(layer) + "\t" + alpha + "\t" + image + "\n";
}

} // namespace

namespace SceneListing {

std::string of(const ZanUINode::LayerLists& lists, POINT windowOrigin)
{
    std::string listing;
    for (UINT layer = 0; layer < lists.size(); ++layer) {
        for (const ZanUINode* node = lists[layer]; node; node = node->getNextInLayer())
            listing += lineOf(*node, layer, windowOrigin);
    }
    return listing;
}

} // namespace SceneListing
