/*
 * Opens, checks and maps a file, and unmaps it when the last owner lets go. find goes through
 * ModuleRegistry to get from a handle back to the mapping.
 */
#include "kernel/DataModule.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>

#include "kernel/FileDescriptor.h"
#include "kernel/ModuleRegistry.h"
#include "kernel/SystemError.h"
#include "platform/kernel.h"

namespace velmora::platform {

std::shared_ptr<DataModule> DataModule::map(const std::filesystem::path& path)
{
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        SetLastError(errno == ENOENT ? ERROR_MOD_NOT_FOUND : win32ErrorFromErrno(errno));
        return nullptr;
    }
    struct stat status;
    // mmap refuses a length of 0, so an empty file is rejected here as a bad format.
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    size_t size = static_cast<size_t>(status.st_size);
    // The mapping does not depend on the descriptor, which is needed only until this call.
    void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (base == MAP_FAILED) {
        setLastErrorFromErrno(errno);
        return nullptr;
    }
    return std::make_shared<DataModule>(static_cast<const BYTE*>(base), size, path);
}

std::shared_ptr<const DataModule> DataModule::find(HMODULE module)
{
    return ModuleRegistry::findData(module);
}

DataModule::~DataModule()
{
    // The size must be the one given to mmap, or pages could stay mapped.
    munmap(const_cast<BYTE*>(m_base), m_size);
}

}  // namespace velmora::platform
