/*
 * Reads a line-based text of menus into a ResourceLibrary. parse() checks size and encoding, then
 * feeds each line to parseLine(), a small state machine: m_signed is set by the signature line,
 * and m_inMenu holds between "menu" and "end". The work is done on a temporary object, which
 * reaches the caller only if every line was accepted and no menu is left open.
 */
#include "shell/ResourceLibrary.h"

#include "platform/utf.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace velmora::platform {

namespace {

constexpr std::string_view kSignature = "resource-library 1";

std::string_view trim(std::string_view text)
{
    // The carriage return is included so that lines ending in CR LF parse like those ending in LF.
    constexpr std::string_view blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The first word of a line and the rest after one run of blanks.
std::pair<std::string_view, std::string_view> splitWord(std::string_view line)
{
    size_t end = line.find_first_of(" \t");
    if (end == std::string_view::npos) return { line, {} };
    // Only the blanks around the rest go: "5   Open file" gives "5" and "Open file", with the
    // inner space kept.
    return { line.substr(0, end), trim(line.substr(end)) };
}

// A resource id or command: decimal 1 to 65535, digits only.
std::optional<UINT> parseId(std::string_view text)
{
    // The empty check comes first because all_of() is true for an empty range.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    UINT value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 65536 parses but is above 0xFFFF; 4294967296 does not fit the UINT and comes back as an
    // error.
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 0xFFFF) return std::nullopt;
    return value;
}

} // namespace

DWORD ResourceLibrary::parse(std::string_view bytes, ResourceLibrary& library)
{
    // Emptied first, so a failed parse also drops the menus of an earlier one.
    library = ResourceLibrary();
    if (bytes.size() > kLargestFile || !isValidUtf8(bytes)) return ERROR_BAD_FORMAT;
    ResourceLibrary parsed;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // A last line without a newline is still parsed: find() returns npos, the line takes all
        // that is left, and the empty view ends the loop.
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (DWORD error = parsed.parseLine(trim(line)); error != ERROR_SUCCESS) return error;
    }
    // An empty text, or one with only comments, passes the loop unsigned and is refused here.
    if (!parsed.m_signed || parsed.m_inMenu) return ERROR_BAD_FORMAT;
    library = std::move(parsed);
    return ERROR_SUCCESS;
}

DWORD ResourceLibrary::parseLine(std::string_view line)
{
    // Blank lines and comments are allowed anywhere, even before the signature.
    if (line.empty() || line.front() == '#') return ERROR_SUCCESS;
    if (!m_signed) {
        m_signed = line == kSignature;
        return m_signed ? ERROR_SUCCESS : ERROR_BAD_FORMAT;
    }
    auto [keyword, rest] = splitWord(line);
    // A "menu" inside an open menu matches no branch and ends as ERROR_BAD_FORMAT.
    if (keyword == "menu" && !m_inMenu) {
        std::optional<UINT> id = parseId(rest);
        if (!id || findMenu(*id)) return ERROR_BAD_FORMAT;
        m_menus.push_back({ *id, {} });
        m_inMenu = true;
        return ERROR_SUCCESS;
    }
    if (keyword == "item" && m_inMenu) {
        auto [commandText, text] = splitWord(rest);
        std::optional<UINT> command = parseId(commandText);
        // back() exists here, since m_inMenu is set only after a menu was added. Commands must be
        // unique within their menu only.
        std::vector<MenuItem>& items = m_menus.back().items;
        if (!command
            || std::any_of(items.begin(), items.end(), [&](const MenuItem& item) { return item.command == *command; }))
            return ERROR_BAD_FORMAT;
        std::wstring wide = fromUtf8(text);
        // Counts wide characters after decoding, not bytes; 100 is still accepted.
        if (wide.size() > kLongestText) return ERROR_BAD_FORMAT;
        items.push_back({ *command, std::move(wide) });
        return ERROR_SUCCESS;
    }
    if (keyword == "end" && rest.empty() && m_inMenu) {
        m_inMenu = false;
        return ERROR_SUCCESS;
    }
    return ERROR_BAD_FORMAT;
}

// The pointer leads into m_menus, so it is valid only until the library is parsed into again,
// assigned or destroyed.
const MenuResource* ResourceLibrary::findMenu(UINT id) const
{
    auto found = std::find_if(m_menus.begin(), m_menus.end(), [id](const MenuResource& menu) { return menu.id == id; });
    return found == m_menus.end() ? nullptr : &*found;
}

} // namespace velmora::platform
