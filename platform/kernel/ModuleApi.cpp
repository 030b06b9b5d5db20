// Libraries: code modules through dlopen, data modules as mapped files, their exports and file names.
#include <algorithm>
#include <string>

#include "kernel/ModuleRegistry.h"
#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/utf.h"

using namespace velmora::platform;

namespace {

FARPROC procedureOf(HMODULE module, const std::string& name)
{
    return reinterpret_cast<FARPROC>(ModuleRegistry::findSymbol(module, name.c_str()));
}

// A name made with MAKEINTRESOURCE carries an ordinal.
FARPROC procedureOf(HMODULE module, const void* ordinalName)
{
    WORD ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(ordinalName));
    return reinterpret_cast<FARPROC>(ModuleRegistry::findOrdinal(module, ordinal));
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName)
{
    return LoadLibraryExW(fileName, nullptr, 0);
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags)
{
    if (fileName == nullptr || *fileName == L'\0' || file != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A data file is opened by its exact name: "UIResource.dll" is the resource file itself, not a library.
    bool asData = (flags & LOAD_LIBRARY_AS_DATAFILE) != 0;
    std::optional<std::filesystem::path> path = hostPath(fileName, asData ? PathKind::File : PathKind::Program);
    if (!path) return nullptr;
    return asData ? ModuleRegistry::loadData(*path) : ModuleRegistry::loadCode(*path);
}

BOOL FreeLibrary(HMODULE module)
{
    return ModuleRegistry::free(module) ? TRUE : FALSE;
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName)
{
    if (IS_INTRESOURCE(procName)) return procedureOf(module, static_cast<const void*>(procName));
    return procedureOf(module, toUtf8(procName));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (IS_INTRESOURCE(procName)) return procedureOf(module, static_cast<const void*>(procName));
    return procedureOf(module, std::string(procName));
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    std::optional<std::wstring> name = ModuleRegistry::devicePathOf(module);
    if (!name) return 0;
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A name that does not fit is cut, still terminated, and the whole buffer reported as used.
    size_t copied = std::min<size_t>(name->size(), size - 1);
    std::copy_n(name->data(), copied, fileName);
    fileName[copied] = L'\0';
    if (name->size() >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(copied);
}

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    if (moduleName == nullptr) return ModuleRegistry::mainProgram();
    std::optional<std::filesystem::path> path = hostPath(moduleName, PathKind::Program);
    return path ? ModuleRegistry::findLoaded(*path) : nullptr;
}
