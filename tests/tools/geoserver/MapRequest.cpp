/*
 * Splits a request target into a path and decoded query values, then turns those values into
 * checked points, sizes and colours. The parsers build on each other: split cuts a text into
 * parts, number and colour read single values, and parsePoint serves both the path and the markers
 * of a route. One part that does not read makes the whole result empty, so a caller never gets a
 * half-filled drawing.
 */
#include "MapRequest.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Empty parts are kept, so "a,,b" gives three and an empty text gives one empty part. The result
// therefore has at least one element, which parseRouteQuery relies on when it reads steps[0].
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::optional<double> number(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "12abc" is refused. The check for finite values is needed
    // because strtod also reads "inf" and "nan".
    if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> colour(const std::string& text)
{
    if (text == "blue") return 0x0000ff;
    if (text == "red") return 0xff0000;
    if (text == "green") return 0x00a000;
    // The fixed length leaves six places after "0x", so the value fits in 24 bits.
    if (text.size() == 8 && text.compare(0, 2, "0x") == 0) {
        char* end = nullptr;
        unsigned long value = std::strtoul(text.c_str() + 2, &end, 16);
        if (*end == '\0') return static_cast<std::uint32_t>(value);
    }
    return std::nullopt;
}

} // namespace

Target parseTarget(const std::string& target)
{
    Target parsed;
    size_t question = target.find('?');
    parsed.path = target.substr(0, question);
    if (question == std::string::npos) return parsed;
    // Pairs are cut before decoding, so an encoded "%26" in a value becomes '&' without ending the
    // pair.
    for (const std::string& pair : split(target.substr(question + 1), '&')) {
        if (pair.empty()) continue;
        size_t equals = pair.find('=');
        std::string name = percentDecode(pair.substr(0, equals));
        std::string value = equals == std::string::npos ? std::string() : percentDecode(pair.substr(equals + 1));
        // emplace keeps the first value when a name comes twice.
        parsed.query.emplace(name, value);
    }
    return parsed;
}

std::optional<MapPoint> parsePoint(const std::string& text)
{
    std::vector<std::string> parts = split(text, ',');
    if (parts.size() != 2) return std::nullopt;
    auto latitude = number(parts[0]);
    auto longitude = number(parts[1]);
    if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) return std::nullopt;
    return MapPoint { *latitude, *longitude };
}

std::optional<RouteDrawing> parseRouteQuery(const std::map<std::string, std::string>& query)
{
    RouteDrawing drawing;
    auto size = query.find("size");
    auto path = query.find("path");
    if (size == query.end() || path == query.end()) return std::nullopt;
    std::vector<std::string> dimensions = split(size->second, 'x');
    if (dimensions.size() != 2) return std::nullopt;
    auto width = number(dimensions[0]);
    auto height = number(dimensions[1]);
    // Checked before the conversion, so the casts to int stay in range. A fraction is cut off:
    // "640.5" gives 640.
    if (!width || !height || *width < 1 || *height < 1 || *width > 2048 || *height > 2048) return std::nullopt;
    drawing.width = static_cast<int>(*width);
    drawing.height = static_cast<int>(*height);

    std::vector<std::string> steps = split(path->second, '|');
    size_t first = 0;
    // The colour step is optional. In "rgb:0xff0000|10,20|11,21" the points start at index 1;
    // without it they start at 0 and the drawing keeps its default colour.
    if (steps[0].compare(0, 4, "rgb:") == 0) {
        auto rgb = colour(steps[0].substr(4));
        if (!rgb) return std::nullopt;
        drawing.pathRgb = *rgb;
        first = 1;
    }
    for (size_t i = first; i < steps.size(); ++i) {
        auto point = parsePoint(steps[i]);
        if (!point) return std::nullopt;
        drawing.path.push_back(*point);
    }
    // Reached with no points when the path holds a colour step alone.
    if (drawing.path.empty()) return std::nullopt;

    auto markers = query.find("markers");
    if (markers != query.end()) {
        for (const std::string& text : split(markers->second, '|')) {
            // The last comma parts the colour from the point: "10,20,red" gives "10,20" and "red".
            // A markers value that is present but empty has no comma, and the request is refused.
            size_t lastComma = text.rfind(',');
            if (lastComma == std::string::npos) return std::nullopt;
            auto point = parsePoint(text.substr(0, lastComma));
            auto rgb = colour(text.substr(lastComma + 1));
            if (!point || !rgb) return std::nullopt;
            drawing.markers.push_back({ *point, *rgb });
        }
    }
    return drawing;
}

std::string xmlEscape(const std::string& text)
{
    std::string out;
    // Each character of the input is looked at once, so the '&' of an escape already written is
    // not escaped again.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
