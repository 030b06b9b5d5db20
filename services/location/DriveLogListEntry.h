// One row of the drive-log list.
#pragma once

#include <cstdint>
#include <string>

struct DriveLogListEntry {
    std::int32_t id = 0;
    std::wstring name;
    std::wstring departureAddress;
};
