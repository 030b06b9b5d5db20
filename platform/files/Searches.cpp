/*
 * Implements the search calls on top of the host's folders. The path is split at its last
 * separator; a last part with wildcards lists its folder, one without is looked up as a single
 * entry. Either way the names are gathered and fixed at the start, then a FindObject describes
 * them one at a time. The first result is fetched before a handle exists, later ones go through
 * the handle table until the handle is closed.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "files/FileErrors.h"
#include "files/FindObject.h"
#include "files/NamePattern.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/utf.h"

using namespace velmora::platform;

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

// Names refused in a pattern: those no file can have, except the wildcards themselves.
bool isValidPattern(std::wstring_view pattern)
{
    // '*' and '?' pass here although no file name may hold them, because they steer the matching.
    return std::none_of(pattern.begin(), pattern.end(), [](wchar_t character) {
        return character < 0x20 || std::wstring_view(L"<>:\"|").find(character) != std::wstring_view::npos;
    });
}

// The names of folder that match pattern, in byte order, without "." and ".."; none with the last error set.
std::optional<std::vector<std::string>> matchingNames(const std::filesystem::path& folder, std::wstring_view pattern)
{
    std::unique_ptr<DIR, DirectoryCloser> directory(opendir(folder.c_str()));
    if (!directory) {
        // A missing folder and a path that runs through a plain file both count as a path that is
        // not found.
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : fileError(errno, folder));
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory.get())) {
        // This view points into the directory entry, which the next readdir may overwrite, so a
        // match is copied into names.
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (matchesNamePattern(fromUtf8(name), pattern)) names.emplace_back(name);
    }
    // readdir promises no order; sorting makes repeated searches give the same sequence.
    std::sort(names.begin(), names.end());
    return names;
}

// A pattern without wildcards names one entry, found as every call finds a name (program names included).
std::optional<std::vector<std::string>> namedEntry(std::wstring_view path, std::filesystem::path& folder)
{
    // With the Program kind, a search for "X.exe" can find the host file "X", and the result then
    // carries the name "X".
    std::optional<std::filesystem::path> host = hostPath(path, PathKind::Program);
    if (!host) return std::nullopt;
    struct stat status;
    // hostPath also returns a path for an entry that does not exist yet, so existence is checked
    // here.
    if (lstat(host->c_str(), &status) != 0) {
        SetLastError(fileError(errno, *host));
        return std::nullopt;
    }
    folder = host->parent_path();
    return std::vector<std::string> { host->filename().string() };
}

}  // namespace

HANDLE FindFirstFileExW(LPCWSTR fileName, FINDEX_INFO_LEVELS infoLevel, LPVOID findData, FINDEX_SEARCH_OPS searchOp,
    LPVOID searchFilter, DWORD additionalFlags)
{
    bool validOperation = searchOp == FindExSearchNameMatch || searchOp == FindExSearchLimitToDirectories;
    if (fileName == nullptr || findData == nullptr || infoLevel != FindExInfoStandard || !validOperation
        || searchFilter != nullptr || additionalFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring_view path = fileName;
    // "\a\b*.txt" gives the folder "\a" and the pattern "b*.txt". Both "\*" and "*" leave the
    // folder empty, which stands for the root further down.
    size_t separator = path.find_last_of(L"\\/");
    std::wstring_view pattern = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
    std::wstring folderPath(separator == std::wstring_view::npos ? std::wstring_view() : path.substr(0, separator));
    // A path that ends in a separator names a folder but nothing to look for in it.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!isValidPattern(pattern)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    std::filesystem::path folder;
    std::optional<std::vector<std::string>> names;
    if (pattern.find_first_of(L"*?") == std::wstring_view::npos) {
        names = namedEntry(path, folder);
    } else if (std::optional<std::filesystem::path> host = hostPath(folderPath.empty() ? L"\\" : folderPath)) {
        folder = *host;
        names = matchingNames(folder, pattern);
    }
    // The helper that failed has already set the last error, so it must not be replaced here.
    if (!names) return INVALID_HANDLE_VALUE;
    auto search = std::make_shared<FindObject>(folder, std::move(*names), searchOp == FindExSearchLimitToDirectories);
    // An empty list, or one where no entry passes the folder filter, ends here without a handle to
    // close.
    if (!search->next(*static_cast<LPWIN32_FIND_DATAW>(findData))) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return HandleTable::insert(std::move(search));
}

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData)
{
    return FindFirstFileExW(fileName, FindExInfoStandard, findData, FindExSearchNameMatch, nullptr, 0);
}

BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData)
{
    // The shared pointer keeps the search alive during this call even if another thread closes the
    // handle.
    std::shared_ptr<FindObject> search = HandleTable::lookupAs<FindObject>(findFile);
    if (!search) return failWith(ERROR_INVALID_HANDLE);
    if (findData == nullptr) return failWith(ERROR_INVALID_PARAMETER);
    if (!search->next(*findData)) return failWith(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL FindClose(HANDLE findFile)
{
    // The type is checked first, so a handle of another kind is refused and stays in the table.
    if (!HandleTable::lookupAs<FindObject>(findFile) || !HandleTable::remove(findFile))
        return failWith(ERROR_INVALID_HANDLE);
    return TRUE;
}
