// The visible nodes of a frame as `velmora-device scene` prints them, in drawing order (the topmost last), one line
// each: class, rectangle in device-screen pixels (left, top, right, bottom; right and bottom exclusive), layer,
// alpha, image name, separated by tabs. A node that has no alpha or no image shows "-" there.
#pragma once

#include "framework/ui/ZanUINode.h"

#include <platform/types.h>
#include <string>

namespace SceneListing {

// The window's top-left corner on the device screen places the rectangles.
std::string of(const ZanUINode::LayerLists& lists, POINT windowOrigin);

} // namespace SceneListing
