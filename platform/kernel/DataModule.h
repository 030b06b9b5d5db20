// A library loaded as a data file (LoadLibraryExW with LOAD_LIBRARY_AS_DATAFILE): the file mapped read-only,
// for the resource reader. It stays mapped while anyone holds it, also after its FreeLibrary.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/types.h"

namespace velmora::platform {

class DataModule {
public:
    // Maps a regular, non-empty file; null with the last error otherwise.
    static std::shared_ptr<DataModule> map(const std::filesystem::path& path);
    // The data module a module handle names, or null (a code module, a freed or unknown handle).
    static std::shared_ptr<const DataModule> find(HMODULE module);

    DataModule(const BYTE* base, size_t size, std::filesystem::path path)
        : m_base(base), m_size(size), m_path(std::move(path))
    {
    }
    ~DataModule();
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;

    const BYTE* base() const { return m_base; }
    size_t size() const { return m_size; }
    const std::filesystem::path& path() const { return m_path; }

private:
    const BYTE* m_base;
    size_t m_size;
    std::filesystem::path m_path;
};

}  // namespace velmora::platform
