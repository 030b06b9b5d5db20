/*
 * Reads a playlist file and collects the device paths of the tracks it names. The type taken from
 * the path picks one of two routes: PLS and M3U are read line by line, while ASX and WPL are
 * loaded whole, decoded, lower-cased and parsed as XML. Both routes hand each entry as ANSI bytes
 * to addEntry, which resolves it, looks for the file elsewhere if it is missing, filters it and
 * appends it. The reader keeps nothing between calls but the search folders, so the results live
 * only in the caller's vector.
 */
#include "music/library/PlaylistFileReader.h"

#include "framework/base/TextConversion.h"
#include "framework/base/TextHelpers.h"
#include "framework/base/ZXMLNode.h"
#include "music/library/PlaylistEntryPath.h"
#include "music/tags/MediaPaths.h"
#include "music/tags/MediaTypeTable.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <platform/device.h>
#include <platform/files.h>
#include <platform/utf.h>
#include <string>
#include <utility>

namespace {

// A line of PLS and M3U text: this many bytes, its line feed included, make it too long to be an entry.
constexpr size_t kLongLineCount = 269;
// The minimum count of a PLS line: "File1=" and a name of at least a few characters.
constexpr size_t kShortestPlsLine = 11;
constexpr size_t kLargestXmlFile = 4u << 20;
constexpr size_t kLongestXmlEntry = 259;

// Lets FileStream close the file on every way out of a function; unique_ptr does not call it for a
// null pointer, so a failed open needs no special care.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileStream = std::unique_ptr<FILE, FileCloser>;

FileStream openFile(std::wstring_view path, const wchar_t* mode)
{
    return FileStream(_wfopen(std::wstring(path).c_str(), mode));
}

// A UTF-8 byte-order mark at the start of the file is dropped.
void skipUtf8Mark(FILE* file)
{
    unsigned char mark[3] = {};
    if (std::fread(mark, 1, 3, file) == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
        return;
    }
    // A file shorter than three bytes also comes here; rewind clears its end-of-file state as well
    // as going back to the start.
    std::rewind(file);
}

// The next line with its line feed; false at the end of the file. A line of kLongLineCount bytes or more comes
// back as exactly kLongLineCount bytes, its rest read past.
bool readLine(FILE* file, std::string& line)
{
    line.clear();
    int byte = 0;
    // The size is tested before getc, so a full line takes no further byte from the file.
    while (line.size() < kLongLineCount && (byte = std::getc(file)) != EOF) {
        line.push_back(static_cast<char>(byte));
        if (byte == '\n') {
            return true;
        }
    }
    // A line whose 269th byte is its line feed has already returned from the loop above, so the
    // skipping here cannot swallow the line that follows it.
    if (line.size() == kLongLineCount) {
        while ((byte = std::getc(file)) != EOF && byte != '\n') { }
    }
    // A last line without a line feed still counts as a line.
    return !line.empty();
}

bool isFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A folder with the entry's name must not pass for a track.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The path as the device spells it, so entries matched without regard to case (lower-cased XML text among
// them) show their names as written.
std::wstring withDeviceSpelling(const std::wstring& path)
{
    const std::optional<std::filesystem::path> host = velmora::platform::hostPath(path);
    if (!host) {
        return path;
    }
    return velmora::platform::devicePath(*host).value_or(path);
}

bool readWhole(FILE* file, std::string& bytes)
{
    char block[16384];
    size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) {
        // The limit is tested before the append, so bytes never grows past 4 MiB, and a file of
        // exactly that size is still accepted.
        if (bytes.size() + count > kLargestXmlFile) {
            return false;
        }
        bytes.append(block, count);
    }
    // fread returns 0 both at the end and on an error; only ferror tells a complete file from a
    // broken read.
    return std::ferror(file) == 0;
}

// UTF-16 (either order) or UTF-8 by the byte-order mark; without one UTF-8, bytes that are not read as
// Windows-1252.
std::wstring decodeXmlText(std::string bytes)
{
    if (bytes.starts_with("\xFF\xFE")) {
        return velmora::platform::fromUtf16Le(std::string_view(bytes).substr(2));
    }
    if (bytes.starts_with("\xFE\xFF")) {
        // Swaps each byte pair after the mark, first bytes 2 and 3, then 4 and 5, so that one
        // little-endian decoder serves both orders. An odd last byte stays as it is.
        for (size_t index = 3; index < bytes.size(); index += 2) {
            std::swap(bytes[index - 1], bytes[index]);
        }
        return velmora::platform::fromUtf16Le(std::string_view(bytes).substr(2));
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.erase(0, 3);
    }
    return multiByteToWide(bytes);
}

// The ASX entries' hrefs or the WPL media sources, in their order.
std::vector<std::wstring> xmlEntries(const ZXMLNode& root, bool asx)
{
    std::vector<std::wstring> entries;
    const ZXMLNode* list = &root;
    if (!asx) {
        // WPL keeps its media elements under body and seq; a file without either gives an empty
        // list, not an error.
        const ZXMLNode* body = root.findChild(L"body");
        list = body == nullptr ? nullptr : body->findChild(L"seq");
    }
    if (list == nullptr) {
        return entries;
    }
    // The lower-case names match because readXml folds the whole text before it is parsed.
    const std::wstring itemName = asx ? L"entry" : L"media";
    for (size_t index = 0; index < list->getChildCount(); ++index) {
        // The child count only bounds the loop; the first null ends the list.
        const ZXMLNode* item = list->findNthChild(itemName, index);
        if (item == nullptr) {
            break;
        }
        const ZXMLNode* holder = asx ? item->findChild(L"ref") : item;
        std::wstring value;
        // An item without its ref or its attribute is passed over, and the items after it are
        // still read.
        if (holder != nullptr && SUCCEEDED(holder->getAttribute(asx ? L"href" : L"src", value))) {
            entries.push_back(std::move(value));
        }
    }
    return entries;
}

} // namespace

PlaylistFileReader::PlaylistFileReader(PlaylistSearchFolders folders)
    : m_folders(std::move(folders))
{
}

DWORD PlaylistFileReader::playlistType(std::wstring_view playlistPath)
{
    if (playlistPath.empty()) {
        return kMediaTypeUnknown;
    }
    const std::wstring_view path = playlistPath.substr(0, kPlaylistPathCapacity);
    return mediaTypeFromPath(path.data(), path.size());
}

HRESULT PlaylistFileReader::read(std::wstring_view playlistPath, std::vector<std::wstring>* tracks) const
{
    if (tracks == nullptr) {
        return E_INVALIDARG;
    }
    switch (playlistType(playlistPath)) {
    case kMediaTypePls:
        readLines(playlistPath, LineRule::FileKeys, tracks);
        return S_OK;
    case kMediaTypeM3u:
        readLines(playlistPath, LineRule::EveryLine, tracks);
        return S_OK;
    case kMediaTypeAsx:
        return readXml(playlistPath, XmlLayout::Asx, tracks);
    case kMediaTypeWpl:
        return readXml(playlistPath, XmlLayout::Wpl, tracks);
    default:
        return E_INVALIDARG;
    }
}

void PlaylistFileReader::readLines(
    std::wstring_view playlistPath, LineRule rule, std::vector<std::wstring>* tracks) const
{
    const FileStream file = openFile(playlistPath, L"rt");
    if (!file) {
        return;
    }
    skipUtf8Mark(file.get());
    std::string line;
    while (readLine(file.get(), line)) {
        // An overlong line is dropped whole, since its first 269 bytes would name a different
        // file.
        if (line.size() >= kLongLineCount) {
            continue;
        }
        if (rule == LineRule::EveryLine) {
            // The line feed is part of the size, so an empty line has size 1 and is dropped here,
            // as are the '#' lines of M3U.
            if (line.size() >= 2 && line[0] != '#') {
                addEntry(line.data(), line.size(), playlistPath, tracks);
            }
            continue;
        }
        // The search starts behind "File", and what stands between it and the '=' is not checked.
        // In "File12=a.mp3" the '=' is at index 6 and the entry starts at index 7.
        const size_t equals = line.find('=', 4);
        if (line.size() < kShortestPlsLine || !line.starts_with("File") || equals == std::string::npos) {
            continue;
        }
        addEntry(line.data() + equals + 1, line.size() - equals - 1, playlistPath, tracks);
    }
}

HRESULT PlaylistFileReader::readXml(
    std::wstring_view playlistPath, XmlLayout layout, std::vector<std::wstring>* tracks) const
{
    // Binary mode keeps the bytes unchanged, which UTF-16 text needs: a byte there may look like a
    // line end without being one.
    const FileStream file = openFile(playlistPath, L"rb");
    std::string bytes;
    if (!file || !readWhole(file.get(), bytes)) {
        return E_INVALIDARG;
    }
    // Element and attribute names are matched whatever their case.
    std::unique_ptr<ZXMLNode> root;
    // Lower-casing changes the attribute values too, so the paths lose their written case here;
    // withDeviceSpelling brings it back for files that exist.
    const HRESULT parsed = parseXmlText(toLowerCopy(decodeXmlText(std::move(bytes))), root);
    if (FAILED(parsed)) {
        return parsed;
    }
    for (const std::wstring& entry : xmlEntries(*root, layout == XmlLayout::Asx)) {
        // addEntry takes ANSI bytes, so the decoded text is narrowed again, and the length limit
        // counts those bytes rather than wide characters.
        const std::string narrow = toMultiByte(entry);
        if (narrow.size() <= kLongestXmlEntry) {
            addEntry(narrow.data(), narrow.size(), playlistPath, tracks);
        }
    }
    return S_OK;
}

// An entry that fails any step is dropped without a report, so one bad entry does not end the
// list. A file named twice is appended twice.
void PlaylistFileReader::addEntry(
    const char* entry, size_t length, std::wstring_view playlistPath, std::vector<std::wstring>* tracks) const
{
    std::wstring path;
    if (FAILED(resolvePlaylistEntryPath(entry, length, playlistPath, &path))) {
        return;
    }
    // A successful search rewrites path, so the audio and protection checks below test the file
    // that was really found.
    if (!isFile(path) && !locateMissingEntry(path, playlistPath)) {
        return;
    }
    if (!isAudioFile(path.c_str(), path.size()) || isDrmProtected(path.c_str())) {
        return;
    }
    tracks->push_back(withDeviceSpelling(path));
}

// The order is the priority, as locateMissingEntry stops at the first hit. The configured folders
// get their '\' here and so are held without one.
std::vector<std::wstring> PlaylistFileReader::candidateFolders(std::wstring_view playlistPath) const
{
    std::vector<std::wstring> folders { playlistFolderPrefix(playlistPath, 0), L"\\" };
    if (!m_folders.myMusic.empty()) {
        folders.push_back(m_folders.myMusic + L"\\");
    }
    folders.push_back(L"\\MUSIC\\");
    if (!m_folders.storageCard.empty()) {
        folders.push_back(m_folders.storageCard + L"\\");
        folders.push_back(m_folders.storageCard + L"\\MUSIC\\");
    }
    return folders;
}

bool PlaylistFileReader::locateMissingEntry(std::wstring& path, std::wstring_view playlistPath) const
{
    const std::wstring_view name = fileNameOf(path);
    if (name.empty()) {
        return false;
    }
    for (const std::wstring& folder : candidateFolders(playlistPath)) {
        const std::wstring candidate = folder + std::wstring(name);
        if (candidate.size() < kPlaylistPathCapacity && isFile(candidate)) {
            // name may be a view into path, so path is overwritten only on a hit, right before the
            // return.
            path = candidate;
            return true;
        }
    }
    return false;
}
