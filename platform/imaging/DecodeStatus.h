// How a decoding step ended; turned into the factory's HRESULTs in one place.
#pragma once

#include "platform/types.h"

namespace velmora::platform {

enum class DecodeStatus {
    ok,
    unknownFormat, // neither a PNG nor a JPEG signature
    damaged, // the data breaks its format or ends early
    unsupported, // a valid file of a kind this decoder does not draw (a JPEG colour space without RGB form)
    tooLarge, // the pixels would exceed a budget of DecodeLimits.h
    outOfMemory,
};

HRESULT toHresult(DecodeStatus status);

} // namespace velmora::platform
