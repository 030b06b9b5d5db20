// velmora-device tags: what the tag parsers read from media files, one line per file, for any music collection.
#include "device/DeviceCommand.h"
#include "music/tags/Id3Genres.h"
#include "music/tags/MediaTagInfo.h"
#include "music/tags/MediaTypeTable.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <platform/utf.h>
#include <string>
#include <system_error>

namespace velmora::device {

namespace {

namespace fs = std::filesystem;

// The parsers open device paths, and a file of the collection may lie anywhere: a throw-away device root holds
// one link per file, named by its position and the file's extension so that the parsers pick the same type.
class LinkDevice {
public:
    LinkDevice()
    {
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "velmora-tags-XXXXXX").string();
        if (error || mkdtemp(pattern.data()) == nullptr) return;
        m_root = pattern;
        setenv("VELMORA_DEVICE", m_root.c_str(), 1);
    }
    ~LinkDevice()
    {
        std::error_code ignored;
        if (!m_root.empty()) fs::remove_all(m_root, ignored);
    }
    LinkDevice(const LinkDevice&) = delete;
    LinkDevice& operator=(const LinkDevice&) = delete;

    bool valid() const { return !m_root.empty(); }
    // The device path of a new link to the file; none when it cannot be made.
    std::optional<std::wstring> link(const fs::path& file, size_t index) const
    {
        std::wstring name = std::to_wstring(index) + extensionOf(file);
        std::error_code error;
        fs::create_symlink(fs::absolute(file, error), m_root / platform::toUtf8(name), error);
        if (error) return std::nullopt;
        return L"\\" + name;
    }

private:
    // ".ext" when the extension is one a device name can carry (every extension of the type table can).
    static std::wstring extensionOf(const fs::path& file)
    {
        std::wstring name = platform::fromUtf8(file.filename().string());
        size_t dot = name.rfind(L'.');
        if (dot == std::wstring::npos || dot == 0 || dot + 1 == name.size()) return {};
        std::wstring extension = name.substr(dot);
        for (size_t index = 1; index < extension.size(); ++index)
            if (extension[index] > 0x7F || !std::isalnum(static_cast<int>(extension[index]))) return {};
        return extension;
    }

    fs::path m_root;
};

// Tabs, line ends and backslashes written as escapes, so that every file stays on one line of fields.
std::string escaped(const std::wstring& text)
{
    std::string result;
    for (char character : platform::toUtf8(text)) {
        if (character == '\t')
            result += "\\t";
        else if (character == '\n')
            result += "\\n";
        else if (character == '\r')
            result += "\\r";
        else if (character == '\\')
            result += "\\\\";
        else
            result += character;
    }
    return result;
}

std::string typeField(const std::wstring& path)
{
    DWORD type = mediaTypeFromPath(path.c_str(), path.size());
    const wchar_t* extension = extensionOfMediaType(type);
    std::string text = std::to_string(type);
    return extension ? text + " (" + platform::toUtf8(extension) + ")" : text + " (unknown)";
}

std::string genreField(DWORD genre)
{
    const wchar_t* name = genreName(genre);
    return name ? std::to_string(genre) + " (" + platform::toUtf8(name) + ")" : std::to_string(genre);
}

// Prints the file's line; false when it could not be read.
bool printTags(const std::string& argument, const LinkDevice& device, size_t index)
{
    std::error_code error;
    if (!fs::is_regular_file(argument, error)) {
        std::printf("%s\terror=not a file\n", argument.c_str());
        return false;
    }
    std::optional<std::wstring> path = device.link(argument, index);
    if (!path) {
        std::printf("%s\terror=cannot be reached\n", argument.c_str());
        return false;
    }
    // Until a parser says otherwise nothing was read: a file without a parser, or without a genre, shows so.
    MediaTagInfo tags {};
    tags.status = kTagStatusFailed;
    tags.genre = kUnknownGenre;
    DWORD kind = 0;
    HRESULT result = readMediaInfo(path->c_str(), path->size(), &kind, &tags);
    std::printf("%s\ttype=%s\tkind=0x%" PRIX32 "\tresult=0x%08" PRIX32 "\tstatus=%" PRIu32
                "\ttitle=%s\tartist=%s\talbum=%s\ttrack=%u\tgenre=%s\tduration=%" PRIu32 "\n",
        argument.c_str(), typeField(*path).c_str(), kind, static_cast<DWORD>(result), tags.status,
        escaped(tags.title).c_str(), escaped(tags.artist).c_str(), escaped(tags.album).c_str(),
        static_cast<unsigned>(tags.trackNumber), genreField(tags.genre).c_str(), tags.duration);
    return SUCCEEDED(result) && tags.status != kTagStatusFailed;
}

int runTags(const CommandContext& context)
{
    if (context.args.empty()) return fail("usage: velmora-device tags FILE...");
    LinkDevice device;
    if (!device.valid()) return fail("tags: cannot make a temporary folder");
    bool allRead = true;
    for (size_t index = 0; index < context.args.size(); ++index)
        allRead = printTags(context.args[index], device, index) && allRead;
    std::fflush(stdout);
    return allRead ? 0 : 1;
}

const DeviceCommand tagsCommand("tags",
    "  tags FILE...             what the tag parsers read from each media file (host paths), one line\n"
    "                           per file: type, kind, result, status, title, artist, album, track,\n"
    "                           genre, duration; exit 1 when some file could not be read\n",
    runTags);

} // namespace

} // namespace velmora::device
