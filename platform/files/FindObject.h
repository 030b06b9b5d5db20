// The kernel object behind a search handle: the matching names of one folder, handed out one by one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/HandleTable.h"
#include "platform/files.h"

namespace velmora::platform {

class FindObject : public KernelObject {
public:
    FindObject(std::filesystem::path folder, std::vector<std::string> names, bool foldersOnly);

    // Fills data with the next entry that still exists (and is a folder, when only folders are asked for);
    // false at the end.
    bool next(WIN32_FIND_DATAW& data);

private:
    std::filesystem::path m_folder;
    std::vector<std::string> m_names;
    size_t m_next = 0;
    bool m_foldersOnly;
};

}  // namespace velmora::platform
