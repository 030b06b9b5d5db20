/*
 * Decodes the values found in vCard properties and supplies the string helpers used with them.
 * Quoted-printable and percent-encoded data share one hex decoder that differs in its marker
 * character. Text goes through toUtf8Text, which tries the named character set, then UTF-8, then
 * Windows-1252, while binary data goes through the base64 and data URI decoders with a size limit.
 * The functions keep no state between calls and return new strings or vectors.
 */
#include "pim/VCardText.h"

#include "platform/utf.h"

#include <cerrno>
#include <iconv.h>

namespace velmora::platform::vcard {
namespace {

int hexValue(char character)
{
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    return -1;
}

// Accepts both the standard alphabet and the URL variant, in which '-' and '_' stand for '+' and
// '/'.
int base64Value(char character)
{
    if (character >= 'A' && character <= 'Z') return character - 'A';
    if (character >= 'a' && character <= 'z') return character - 'a' + 26;
    if (character >= '0' && character <= '9') return character - '0' + 52;
    if (character == '+' || character == '-') return 62;
    if (character == '/' || character == '_') return 63;
    return -1;
}

bool isSpace(char character)
{
    return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

// Replaces every marker followed by two hex digits with the byte they name; anything else stays as it is.
std::string decodeHexEscapes(std::string_view text, char marker)
{
    std::string decoded;
    for (size_t index = 0; index < text.size(); ++index) {
        // Both digits must lie inside the text, so a marker with fewer than two characters after
        // it is copied unchanged.
        if (text[index] == marker && index + 2 < text.size()) {
            int high = hexValue(text[index + 1]);
            int low = hexValue(text[index + 2]);
            if (high >= 0 && low >= 0) {
                // With the marker '=', =41 gives 4 * 16 + 1 = 65, the letter A.
                decoded.push_back(static_cast<char>(high * 16 + low));
                // Skips the two digits; the loop's own step then passes the marker.
                index += 2;
                continue;
            }
        }
        decoded.push_back(text[index]);
    }
    return decoded;
}

// Owns a conversion descriptor and closes it on destruction. Copying is disabled because two
// owners would close the same descriptor twice.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from)
        : m_handle(iconv_open(to, from))
    {
    }
    ~IconvHandle()
    {
        if (valid()) iconv_close(m_handle);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    // iconv_open reports failure with -1 cast to the handle type, not with null.
    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_handle; }

private:
    iconv_t m_handle;
};

std::optional<std::string> convertCharset(std::string_view bytes, const std::string& charset)
{
    IconvHandle converter("UTF-8", charset.c_str());
    if (!converter.valid()) return std::nullopt;
    std::string input(bytes);
    // Leaves room for four output bytes per input byte, plus a few so the buffer is never empty.
    // If that were too little, iconv would fail and the result would be none.
    std::string output(input.size() * 4 + 4, '\0');
    char* inputPointer = input.data();
    size_t inputLeft = input.size();
    char* outputPointer = output.data();
    size_t outputLeft = output.size();
    // Invalid or incomplete input fails as a whole; the part converted so far is discarded.
    if (iconv(converter.handle(), &inputPointer, &inputLeft, &outputPointer, &outputLeft) == static_cast<size_t>(-1))
        return std::nullopt;
    // iconv lowers outputLeft as it writes, so the difference is the length actually produced.
    output.resize(output.size() - outputLeft);
    return output;
}

} // namespace

std::string decodeQuotedPrintable(std::string_view text)
{
    return decodeHexEscapes(text, '=');
}

std::optional<std::vector<BYTE>> decodeBase64(std::string_view text, size_t maximumBytes)
{
    std::vector<BYTE> decoded;
    // Gathers six bits per character and gives out a byte once eight are there. For TWFu, T is 19
    // and W is 22: 19 * 64 + 22 = 1238, and shifting out the 4 spare bits leaves 77, the letter M.
    unsigned bits = 0;
    int bitCount = 0;
    for (char character : text) {
        if (isSpace(character)) continue;
        // Padding ends the data; whatever follows it is not looked at, and leftover bits that do
        // not fill a byte are dropped.
        if (character == '=') break;
        int value = base64Value(character);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned>(value);
        bitCount += 6;
        if (bitCount < 8) continue;
        bitCount -= 8;
        // Checked before adding, so exactly maximumBytes is still accepted and the vector never
        // grows beyond it.
        if (decoded.size() >= maximumBytes) return std::nullopt;
        decoded.push_back(static_cast<BYTE>((bits >> bitCount) & 0xFF));
    }
    return decoded;
}

std::optional<std::vector<BYTE>> decodeDataUri(std::string_view text, size_t maximumBytes)
{
    if (lowerAscii(text.substr(0, 5)) != "data:") return std::nullopt;
    size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string header = lowerAscii(text.substr(5, comma - 5));
    std::string_view payload = text.substr(comma + 1);
    // The marker has to stand at the end of the header, after any type and parameters.
    bool isBase64 = header.size() >= 7 && header.compare(header.size() - 7, 7, ";base64") == 0;
    if (isBase64) return decodeBase64(payload, maximumBytes);
    // Without the marker the payload is percent-encoded: data:,A%42 gives the bytes A and B.
    std::string decoded = decodeHexEscapes(payload, '%');
    if (decoded.size() > maximumBytes) return std::nullopt;
    return std::vector<BYTE>(decoded.begin(), decoded.end());
}

std::string toUtf8Text(std::string_view bytes, std::string_view charset, bool* changed)
{
    *changed = false;
    std::string name = upperAscii(charset);
    // These names need no conversion, since ASCII is a subset of UTF-8; they go straight to the
    // validity check below.
    if (!name.empty() && name != "UTF-8" && name != "UTF8" && name != "US-ASCII") {
        std::optional<std::string> converted = convertCharset(bytes, name);
        // An unknown character set or a failed conversion is not final: the original bytes get a
        // chance as UTF-8 next, and changed stays false if they pass.
        if (converted && isValidUtf8(*converted)) return *converted;
    }
    if (isValidUtf8(bytes)) return std::string(bytes);
    *changed = true;
    return toUtf8(fromWindows1252(bytes));
}

std::vector<std::string> splitComponents(std::string_view text)
{
    std::vector<std::string> components;
    size_t start = 0;
    for (size_t index = 0; index <= text.size(); ++index) {
        // Steps over the backslash and the character after it, so Doe\;Smith stays one component.
        // Both remain in the piece until unescape removes the backslash.
        if (index < text.size() && text[index] == '\\') {
            ++index;
            continue;
        }
        if (index < text.size() && text[index] != ';') continue;
        // Unescaping has to follow the split; done earlier, it would turn escaped semicolons into
        // separators.
        components.push_back(unescape(text.substr(start, index - start)));
        start = index + 1;
    }
    return components;
}

std::string unescape(std::string_view text)
{
    std::string plain;
    for (size_t index = 0; index < text.size(); ++index) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[index] != '\\' || index + 1 == text.size()) {
            plain.push_back(text[index]);
            continue;
        }
        char next = text[++index];
        // An escaped line break becomes a space, which keeps the value on one line; for other
        // characters just the backslash goes.
        plain.push_back(next == 'n' || next == 'N' ? ' ' : next);
    }
    return plain;
}

std::string trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Changes only the letters A to Z, whatever the locale, so the bytes of multi-byte UTF-8
// characters pass through intact.
std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& character : lower)
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    return lower;
}

std::string upperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& character : upper)
        if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
    return upper;
}

} // namespace velmora::platform::vcard
