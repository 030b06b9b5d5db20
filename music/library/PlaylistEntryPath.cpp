/*
 * Turns the raw bytes of one playlist entry into a full device path or refuses them. The bytes are
 * trimmed and their slashes unified first, so the later steps look for '\' alone. A relative start
 * is then peeled off and counted, the playlist's folder goes into the output, and the converted
 * rest is appended to it.
 */
#include "music/library/PlaylistEntryPath.h"

#include <algorithm>
#include <platform/text.h>
#include <string>

namespace {

bool isTrailingFiller(char byte)
{
    return byte == '\r' || byte == '\n' || byte == ' ' || byte == '\0';
}

std::string normalisedEntry(const char* entry, size_t length)
{
    std::string text(entry, length);
    // The first byte always stays, as a lone filler still makes an entry that fails later.
    while (text.size() > 1 && isTrailingFiller(text.back())) {
        text.pop_back();
    }
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// The entry without its leading ".\" or "..\" groups; false when a '.' starts something else.
bool stripRelativeStart(std::string_view& entry, size_t* levelsUp)
{
    *levelsUp = 0;
    if (entry.starts_with(".\\")) {
        entry.remove_prefix(2);
        return !entry.starts_with('.');
    }
    while (entry.starts_with("..\\")) {
        entry.remove_prefix(3);
        ++*levelsUp;
    }
    return !entry.starts_with('.');
}

bool appendAnsi(std::string_view bytes, std::wstring* out)
{
    // A zero length makes MultiByteToWideChar fail, yet an entry such as "..\" validly leaves
    // nothing to convert.
    if (bytes.empty()) {
        return true;
    }
    const int count = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (count <= 0) {
        return false;
    }
    std::wstring wide(static_cast<size_t>(count), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), count) != count) {
        return false;
    }
    out->append(wide);
    return true;
}

} // namespace

std::wstring playlistFolderPrefix(std::wstring_view playlistPath, size_t levelsUp)
{
    std::wstring path(playlistPath.substr(0, kPlaylistPathCapacity));
    std::replace(path.begin(), path.end(), L'/', L'\\');
    size_t end = path.size();
    for (size_t level = 0; level <= levelsUp; ++level) {
        // Searching from end - 1 skips the separator found in the round before. With levelsUp 1,
        // "\Music\Lists\a.m3u" gives index 12, then 6, and so "\Music\".
        const size_t separator = end == 0 ? std::wstring::npos : path.rfind(L'\\', end - 1);
        if (separator == std::wstring::npos || separator == 0) {
            return path.starts_with(L'\\') ? std::wstring(L"\\") : std::wstring();
        }
        end = separator;
    }
    return path.substr(0, end + 1);
}

HRESULT resolvePlaylistEntryPath(const char* entry, size_t length, std::wstring_view playlistPath, std::wstring* out)
{
    if (entry == nullptr || out == nullptr || playlistPath.empty() || length < 2) {
        return E_FAIL;
    }
    const std::string text = normalisedEntry(entry, length);
    // Zero bytes at the end are gone by now, so one found here lies inside the entry or is all
    // that is left of it.
    if (text.find('\0') != std::string::npos) {
        return E_FAIL;
    }
    out->clear();
    std::string_view rest(text);
    if (!rest.starts_with('\\')) {
        size_t levelsUp = 0;
        if (!stripRelativeStart(rest, &levelsUp)) {
            return E_FAIL;
        }
        *out = playlistFolderPrefix(playlistPath, levelsUp);
    }
    // 259 characters is the longest path accepted, which leaves room for the terminator.
    if (!appendAnsi(rest, out) || out->size() >= kPlaylistPathCapacity) {
        out->clear();
        return E_FAIL;
    }
    return S_OK;
}
