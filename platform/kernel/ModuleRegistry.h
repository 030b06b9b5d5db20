// The modules loaded through LoadLibrary: code modules (dlopen, reference-counted, with their DllMain calls) and
// data modules (mapped files). A code module's handle is its dlopen handle; a data module's is its mapping's
// address with the low bit set, which no dlopen handle has.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "kernel/DataModule.h"
#include "platform/kernel.h"

namespace velmora::platform {

class ModuleRegistry {
public:
    // Null, with the last error, when the library is missing (ERROR_MOD_NOT_FOUND), cannot be loaded
    // (ERROR_BAD_FORMAT) or its DllMain refuses the attach (ERROR_DLL_INIT_FAILED).
    static HMODULE loadCode(const std::filesystem::path& path);
    static HMODULE loadData(const std::filesystem::path& path);
    // False, with the last error, for a handle that names no loaded module.
    static bool free(HMODULE module);

    static std::shared_ptr<const DataModule> findData(HMODULE module);
    // An exported symbol of the code module itself, not of a library it depends on; a null module is the main
    // program. Null, with the last error, when there is none.
    static void* findSymbol(HMODULE module, const char* name);
    // An entry of the module's table of ordinal exports.
    static void* findOrdinal(HMODULE module, WORD ordinal);
    // The device path of a module; null: the main program. None, with the last error, for an unknown handle or
    // a file outside the device.
    static std::optional<std::wstring> devicePathOf(HMODULE module);
    // The loaded code module of that file, without a new reference.
    static HMODULE findLoaded(const std::filesystem::path& path);
    static HMODULE mainProgram();
};

}  // namespace velmora::platform
