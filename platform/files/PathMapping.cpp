#include <sys/stat.h>

#include <algorithm>
#include <cwchar>
#include <system_error>
#include <vector>

#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "platform/utf.h"

namespace velmora::platform {

namespace {

namespace fs = std::filesystem;

bool isSeparator(wchar_t character)
{
    return character == L'\\' || character == L'/';
}

// Characters the device's file system refuses in a name; '?' and '*' belong to searches, never to a file.
bool isRefusedCharacter(wchar_t character)
{
    return character < 0x20 || std::wcschr(L"<>:\"|?*", character);
}

bool entryExists(const fs::path& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The components of a device path, or none (with the last error) when it names nothing below the root.
std::optional<std::vector<std::wstring>> splitDevicePath(std::wstring_view path)
{
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::vector<std::wstring> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::wstring_view component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == L".") continue;
        // The root is the top of the device: a path that climbs out of a folder is refused, not clamped.
        if (component == L"..") {
            SetLastError(ERROR_BAD_PATHNAME);
            return std::nullopt;
        }
        if (std::any_of(component.begin(), component.end(), isRefusedCharacter)) {
            SetLastError(ERROR_INVALID_NAME);
            return std::nullopt;
        }
        components.emplace_back(component);
    }
    return components;
}

// The entry of folder that the name means: the exact name when it exists, else the first (by bytes) entry that
// equals it ignoring case, else the exact name (a file about to be created).
fs::path matchEntry(const fs::path& folder, std::wstring_view name)
{
    fs::path exact = folder / toUtf8(name);
    if (entryExists(exact)) return exact;
    std::optional<fs::path> best;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& candidate = it->path();
        if (compareIgnoringCase(fromUtf8(candidate.filename().string()), name) != 0) continue;
        if (!best || candidate.filename().native() < best->filename().native()) best = candidate;
    }
    return best.value_or(exact);
}

// "X.exe" -> "X", "X.dll" -> "X.so"; none for any other name.
std::optional<std::wstring> programFallbackName(std::wstring_view name)
{
    constexpr size_t extensionLength = 4;
    if (name.size() <= extensionLength) return std::nullopt;
    std::wstring_view stem = name.substr(0, name.size() - extensionLength);
    std::wstring_view extension = name.substr(stem.size());
    if (compareIgnoringCase(extension, L".exe") == 0) return std::wstring(stem);
    if (compareIgnoringCase(extension, L".dll") == 0) return std::wstring(stem) + L".so";
    return std::nullopt;
}

// Whether path lies in root or below it, both already absolute and normal; gives the relative part.
std::optional<fs::path> relativeBelow(const fs::path& path, const fs::path& root)
{
    fs::path relative = path.lexically_relative(root);
    if (relative.empty()) return std::nullopt;
    if (relative == ".") return fs::path();
    if (*relative.begin() == "..") return std::nullopt;
    return relative;
}

}  // namespace

std::optional<std::filesystem::path> hostPath(std::wstring_view devicePath, PathKind kind)
{
    std::optional<fs::path> root = deviceRoot();
    if (!root) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::optional<std::vector<std::wstring>> components = splitDevicePath(devicePath);
    if (!components) return std::nullopt;
    // Nearly every path arrives in the case it is stored in: one look-up of the whole path then answers what the
    // walk below would, which looks up every component and lists a folder on each miss.
    fs::path host = *root;
    for (const std::wstring& component : *components)
        host /= toUtf8(component);
    if (entryExists(host)) return host;
    host = *root;
    for (const std::wstring& component : *components)
        host = matchEntry(host, component);
    if (kind != PathKind::Program || components->empty() || entryExists(host)) return host;
    std::optional<std::wstring> fallback = programFallbackName(components->back());
    if (!fallback) return host;
    fs::path program = matchEntry(host.parent_path(), *fallback);
    return entryExists(program) ? program : host;
}

std::optional<std::wstring> devicePath(const std::filesystem::path& hostPath)
{
    std::optional<fs::path> root = deviceRoot();
    std::error_code error;
    fs::path absolute = fs::absolute(hostPath, error).lexically_normal();
    std::optional<fs::path> relative;
    if (root && !error) relative = relativeBelow(absolute, *root);
    // The same folder may be reached through a link (a temporary folder, a linked program folder).
    if (root && !error && !relative) {
        fs::path canonicalRoot = fs::weakly_canonical(*root, error);
        fs::path canonicalPath = error ? fs::path() : fs::weakly_canonical(absolute, error);
        if (!error) relative = relativeBelow(canonicalPath, canonicalRoot);
    }
    if (!relative) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::wstring result;
    for (const fs::path& component : *relative) {
        if (component.empty()) continue;
        result += L'\\';
        result += fromUtf8(component.string());
    }
    return result.empty() ? std::wstring(L"\\") : result;
}

}  // namespace velmora::platform
