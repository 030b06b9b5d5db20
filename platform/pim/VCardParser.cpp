/*
 * Turns vCard text into contact records plus messages about what was left out. Physical lines are
 * first joined into logical ones, each of which is split into a name, parameters and a still
 * encoded value. The parser hands the properties between BEGIN and END to a CardBuilder, which
 * decodes them and fills one record. Its finish step decides whether the record joins the result,
 * so it has to run once per card, after the last property.
 */
#include "pim/VCardParser.h"

#include "pim/VCardText.h"

#include <algorithm>
#include <optional>
#include <set>

namespace velmora::platform {
namespace {

using namespace vcard;

// One property line after joining. The number counts physical lines from 1 and is that of the line
// where the property began, so messages point to its start.
struct LogicalLine {
    int number;
    std::string text;
};

// A split property line. Name is in upper case, types and encoding are in lower case, and charset
// and value stay as written; the comparisons further down rely on this.
struct Property {
    std::string name;
    std::set<std::string> types;
    std::string encoding;
    std::string charset;
    std::string value;
};

// Looks at the part before the first colon only. The check is needed because base64 padding also
// ends in '=', and taking it for a soft break would swallow the next property.
bool isQuotedPrintableHeader(const std::string& line)
{
    size_t colon = line.find(':');
    std::string header = upperAscii(line.substr(0, colon));
    return header.find("QUOTED-PRINTABLE") != std::string::npos;
}

// Joins folded lines (a leading blank continues the line before) and quoted-printable soft breaks.
std::vector<LogicalLine> logicalLines(std::string_view text)
{
    std::vector<LogicalLine> lines;
    bool softBreak = false;
    int number = 0;
    size_t start = 0;
    // Equality is allowed so that a last line without a newline is handled too. In that case end
    // becomes the text size and start moves one beyond it, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view physical = text.substr(start, end - start);
        if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
        ++number;
        start = end + 1;
        // Tested before folding: after a soft break the next line belongs to the value as it is,
        // so a leading blank is content and must be kept.
        if (softBreak) {
            lines.back().text.append(physical);
        } else if (!lines.empty() && !physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
            lines.back().text.append(physical.substr(1));
        } else if (!trim(physical).empty()) {
            lines.push_back({ number, std::string(physical) });
        } else {
            // Blank lines are dropped but were counted above, so later line numbers stay right.
            // Skipping ahead also avoids calling back() on an empty list.
            continue;
        }
        std::string& current = lines.back().text;
        // Checked on the joined text, because a continuation line has no header of its own and may
        // itself end in another soft break.
        softBreak = !current.empty() && current.back() == '=' && isQuotedPrintableHeader(current);
        if (softBreak) current.pop_back();
    }
    return lines;
}

// Strips quotes only as a pair; a single quote mark at one end stays in the text.
std::string unquote(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

// Adds to the set instead of replacing it, so TYPE=HOME,VOICE and TYPE=HOME;TYPE=VOICE both end up
// as home and voice. Empty entries are ignored.
void addTypes(std::string_view list, std::set<std::string>* types)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        std::string type = lowerAscii(trim(unquote(trim(list.substr(start, comma - start)))));
        if (!type.empty()) types->insert(type);
        start = comma + 1;
    }
}

void addParameter(std::string_view parameter, Property* property)
{
    size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) {
        std::string bare = lowerAscii(trim(parameter));
        // Parameters may come without a key, as in TEL;CELL or PHOTO;BASE64. These words name an
        // encoding; any other bare word counts as a type.
        if (bare == "quoted-printable" || bare == "base64" || bare == "b")
            property->encoding = bare;
        else
            addTypes(bare, &property->types);
        return;
    }
    std::string key = upperAscii(trim(parameter.substr(0, equals)));
    std::string value = unquote(trim(parameter.substr(equals + 1)));
    // Types accumulate over repeated parameters, while a repeated ENCODING or CHARSET replaces the
    // one before. Other keys are ignored.
    if (key == "TYPE")
        addTypes(value, &property->types);
    else if (key == "ENCODING")
        property->encoding = lowerAscii(value);
    else if (key == "CHARSET")
        property->charset = value;
}

// Splits at the separator outside double quotes.
std::vector<std::string_view> splitOutsideQuotes(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    bool quoted = false;
    size_t start = 0;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '"') quoted = !quoted;
        if (text[index] == separator && !quoted) {
            parts.push_back(text.substr(start, index - start));
            start = index + 1;
        }
    }
    // The rest is added even when empty, so the result has at least one part and callers may use
    // the first without a check.
    parts.push_back(text.substr(start));
    return parts;
}

// Splits one logical line. For example, item1.TEL;TYPE=cell:+123 gives the name TEL, the type cell
// and the value +123. A line without a colon outside quotes, or with an empty name, gives none.
std::optional<Property> parseProperty(const std::string& line)
{
    // A quoted parameter value may contain a colon, so the first colon outside quotes is the one
    // that ends the header.
    bool quoted = false;
    size_t colon = std::string::npos;
    for (size_t index = 0; index < line.size(); ++index) {
        if (line[index] == '"') quoted = !quoted;
        if (line[index] == ':' && !quoted) {
            colon = index;
            break;
        }
    }
    if (colon == std::string::npos) return std::nullopt;
    std::vector<std::string_view> header = splitOutsideQuotes(std::string_view(line).substr(0, colon), ';');
    Property property;
    std::string_view name = header[0];
    // A group prefix is cut off, so that item1.TEL is treated like TEL.
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name.remove_prefix(dot + 1);
    property.name = upperAscii(trim(name));
    if (property.name.empty()) return std::nullopt;
    for (size_t index = 1; index < header.size(); ++index)
        addParameter(header[index], &property);
    // Kept raw, because how to decode it depends on the encoding and charset, and on whether the
    // property is text or a picture.
    property.value = line.substr(colon + 1);
    return property;
}

// Collects one card. It keeps a pointer to the result, which must outlive it, and finish moves the
// record out, so a builder is good for a single card.
class CardBuilder {
public:
    CardBuilder(int firstLine, VCardParseResult* result)
        : m_firstLine(firstLine)
        , m_result(result)
    {
    }

    // Properties with other names are ignored without a message. A repeated N or FN replaces the
    // earlier one, while TEL entries fill the fields that are still free.
    void add(const Property& property, int line)
    {
        if (property.name == "N")
            setName(property, line);
        else if (property.name == "FN")
            m_fullName = textOf(property, line);
        else if (property.name == "TEL")
            addNumber(property, line);
        else if (property.name == "PHOTO")
            setPicture(property, line);
    }

    void finish()
    {
        // The full name is used only when N gave no name part. Deciding it here, after the last
        // property, makes the order of N and FN in the card irrelevant.
        if (m_record.firstName.empty() && m_record.lastName.empty() && m_record.middleName.empty()) nameFromFullName();
        bool hasName = !m_record.firstName.empty() || !m_record.lastName.empty() || !m_record.middleName.empty();
        bool hasNumber = !m_record.mobile.empty() || !m_record.home.empty() || !m_record.home2.empty()
            || !m_record.work.empty() || !m_record.work2.empty() || !m_record.car.empty();
        // A picture alone is not enough to keep a card. The message names the line of BEGIN, since
        // no single property is to blame.
        if (!hasName && !hasNumber) {
            message(m_firstLine, "card without a name or a number skipped");
            return;
        }
        m_result->contacts.push_back(std::move(m_record));
    }

private:
    std::string textOf(const Property& property, int line)
    {
        // Quoted-printable yields bytes in the card's character set, so it has to be undone before
        // the conversion to UTF-8.
        std::string bytes
            = property.encoding == "quoted-printable" ? decodeQuotedPrintable(property.value) : property.value;
        bool changed = false;
        std::string text = toUtf8Text(bytes, property.charset, &changed);
        if (changed) message(line, "text that is not UTF-8 read as Windows-1252");
        return text;
    }

    void setName(const Property& property, int line)
    {
        std::vector<std::string> components = splitComponents(textOf(property, line));
        // Guarantees three entries for the indexing below: Doe;John has two components and gets an
        // empty middle name. Components after the third are not used.
        components.resize(std::max<size_t>(components.size(), 3));
        m_record.lastName = trim(components[0]);
        m_record.firstName = trim(components[1]);
        m_record.middleName = trim(components[2]);
    }

    // A card with only a full name: its last word is the last name, the rest the first name.
    void nameFromFullName()
    {
        std::string full = trim(unescape(m_fullName));
        size_t space = full.rfind(' ');
        // A single word becomes the first name and leaves the last name empty.
        if (space == std::string::npos) {
            m_record.firstName = full;
            return;
        }
        m_record.firstName = trim(full.substr(0, space));
        m_record.lastName = trim(full.substr(space + 1));
    }

    void addNumber(const Property& property, int line)
    {
        const std::set<std::string>& types = property.types;
        // The record has no field for these numbers; they are left out without a message, even
        // when home or work is given as well.
        if (types.count("fax") || types.count("pager")) return;
        std::string number = trim(unescape(textOf(property, line)));
        // A number may be written as a URI with parameters: tel:+1-555;ext=5 becomes +1-555. The
        // scheme is matched in any case.
        if (lowerAscii(number.substr(0, 4)) == "tel:") number = number.substr(4);
        number = trim(number.substr(0, number.find(';')));
        if (number.empty()) return;
        // The candidate fields in order of preference. The order of the tests matters for numbers
        // with several types: one marked both cell and work goes to mobile.
        std::vector<std::string*> slots;
        if (types.count("cell"))
            slots = { &m_record.mobile };
        else if (types.count("home"))
            slots = { &m_record.home, &m_record.home2 };
        else if (types.count("work"))
            slots = { &m_record.work, &m_record.work2 };
        else if (types.count("car"))
            slots = { &m_record.car };
        else
            slots = { &m_record.mobile, &m_record.home, &m_record.work };
        for (std::string* slot : slots) {
            // A filled field is never overwritten, so a second home number goes to home2 and a
            // third is reported as dropped.
            if (!slot->empty()) continue;
            *slot = number;
            return;
        }
        message(line, "number " + number + " dropped: no free field of its kind");
    }

    void setPicture(const Property& property, int line)
    {
        std::optional<std::vector<BYTE>> picture;
        std::string value = trim(property.value);
        // The encoding parameter decides first, and a data URI is recognised by its prefix.
        // Anything else is taken for a link.
        if (property.encoding == "b" || property.encoding == "base64") {
            picture = decodeBase64(value, VCardParser::kMaximumPictureBytes);
        } else if (lowerAscii(value.substr(0, 5)) == "data:") {
            picture = decodeDataUri(value, VCardParser::kMaximumPictureBytes);
        } else {
            message(line, "picture given as a link not fetched");
            return;
        }
        // A failed decoding and an empty picture are treated alike. An earlier picture of the same
        // card stays, because the record is changed only below.
        if (!picture || picture->empty()) {
            message(line, "picture too large or damaged, dropped");
            return;
        }
        m_record.picture = std::move(*picture);
    }

    void message(int line, const std::string& text)
    {
        m_result->messages.push_back("line " + std::to_string(line) + ": " + text);
    }

    int m_firstLine;
    VCardParseResult* m_result;
    ContactRecord m_record;
    std::string m_fullName;
};

} // namespace

VCardParseResult VCardParser::parse(std::string_view text)
{
    VCardParseResult result;
    // Holds a value only between BEGIN and END. Properties outside a card are therefore ignored,
    // and broken lines there cause no message.
    std::optional<CardBuilder> card;
    for (const LogicalLine& line : logicalLines(text)) {
        std::optional<Property> property = parseProperty(line.text);
        if (!property) {
            if (card) result.messages.push_back("line " + std::to_string(line.number) + ": broken line skipped");
            continue;
        }
        std::string value = upperAscii(trim(property->value));
        if (property->name == "BEGIN" && value == "VCARD") {
            // A BEGIN inside an open card closes that card first, so its contact is kept rather
            // than lost when the builder is replaced.
            if (card) {
                result.messages.push_back("line " + std::to_string(line.number) + ": card before it had no end");
                card->finish();
            }
            card.emplace(line.number, &result);
        } else if (property->name == "END" && value == "VCARD") {
            if (card) card->finish();
            card.reset();
        } else if (card) {
            card->add(*property, line.number);
        }
    }
    // Text that stops before END still yields its last contact.
    if (card) {
        result.messages.push_back("last card had no end");
        card->finish();
    }
    return result;
}

} // namespace velmora::platform
