/*
 * Turns header lines into a status, a raw text and a list of fields for the head being received.
 * addLine sends a status line to startHead, which drops what was gathered, and other lines to
 * addField; an empty line ends the head. m_raw doubles as the sign that a status line has been
 * seen.
 */
#include "inet/ResponseHeaders.h"

#include <strings.h>

#include <charconv>

namespace velmora::platform {

namespace {

std::string_view trimmed(std::string_view text)
{
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool sameName(std::string_view left, std::string_view right)
{
    return left.size() == right.size() && strncasecmp(left.data(), right.data(), left.size()) == 0;
}

}  // namespace

bool ResponseHeaders::addLine(std::string_view line)
{
    if (line.starts_with("HTTP/")) {
        startHead(line);
        return false;
    }
    if (m_raw.empty()) return false;
    if (!line.empty()) {
        m_raw.append(line).append("\r\n");
        addField(line);
        return false;
    }
    // An interim answer: the final one follows.
    if (m_statusCode >= 100 && m_statusCode < 200) return false;
    // A status of -1, from an unreadable status line, also counts as final.
    m_raw.append("\r\n");
    return true;
}

bool ResponseHeaders::find(std::string_view name, std::size_t index, std::string& value) const
{
    for (const auto& [fieldName, fieldValue] : m_fields) {
        if (!sameName(fieldName, name)) continue;
        // index counts down over the matches: with index 1 the first match lowers it to 0 and the
        // second is returned.
        if (index-- > 0) continue;
        value = fieldValue;
        return true;
    }
    return false;
}

void ResponseHeaders::startHead(std::string_view statusLine)
{
    m_raw.assign(statusLine).append("\r\n");
    m_fields.clear();
    m_statusCode = -1;
    m_statusText.clear();
    // "HTTP/1.1 200 OK": the code is the second word, the text the rest.
    std::size_t codeStart = statusLine.find(' ');
    if (codeStart == std::string_view::npos) return;
    std::string_view rest = statusLine.substr(codeStart + 1);
    int code = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
    // In "200 OK" the number ends after 3 characters and the text is "OK"; "20 OK" ends after 2
    // and leaves the status at -1.
    if (error != std::errc() || end - rest.data() != 3) return;
    m_statusCode = code;
    m_statusText = trimmed(rest.substr(3));
}

// The line must not be empty, as its front is read. Lines without a colon or a name stay only in
// m_raw.
void ResponseHeaders::addField(std::string_view line)
{
    // A line that starts with a blank continues the previous header's value.
    if (line.front() == ' ' || line.front() == '\t') {
        if (!m_fields.empty()) m_fields.back().second.append(" ").append(trimmed(line));
        return;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view name = trimmed(line.substr(0, colon));
    if (name.empty()) return;
    m_fields.emplace_back(name, trimmed(line.substr(colon + 1)));
}

}  // namespace velmora::platform
