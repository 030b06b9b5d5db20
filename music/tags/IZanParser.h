// A tag parser: reads one file (or block) into a tag record. The caller deletes it after the parse.
#pragma once

#include "music/tags/MediaTagInfo.h"

#include <platform/types.h>

class IZanParser {
public:
    virtual ~IZanParser() = default;
    // Fills the record; 0 or a failure code, which the record's status tells as well.
    virtual HRESULT parse(MediaTagInfo* record) = 0;
};
