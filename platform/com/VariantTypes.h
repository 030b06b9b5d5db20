// The variant types this platform can clear, copy and convert.
#pragma once

#include "platform/comdispatch.h"

namespace velmora::platform {

// A by-value type, or a by-reference one to such a type or to a variant; arrays are not held.
bool isSupportedVariantType(VARTYPE type);

} // namespace velmora::platform
