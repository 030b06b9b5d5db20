/*
 * Splits time and date pictures into fields and literal text, edits them, and builds pictures from
 * C library formats. The constructor turns text into a token list that drop and replaceField
 * change in place. fromStrftime works the other way round, from a format to picture text that the
 * constructor can then read. Literal text is quoted there, so that letters in it are not taken for
 * fields.
 */
#include "time/Picture.h"

namespace velmora::platform {

namespace {

// Joins neighbouring literal characters into one token, whether they were quoted or not, so a
// separator such as ", " is handled as a unit.
void appendLiteral(std::vector<Picture::Token>& tokens, wchar_t character)
{
    if (tokens.empty() || tokens.back().field != 0) tokens.push_back({ 0, 0, {} });
    tokens.back().literal += character;
}

// Quotes literal text so that none of it reads as a field.
void appendQuoted(std::wstring& picture, std::wstring_view literal)
{
    if (literal.empty()) return;
    picture += L'\'';
    // A quote inside the text is doubled: o'clock becomes 'o''clock'.
    for (wchar_t character : literal)
        picture += character == L'\'' ? std::wstring(L"''") : std::wstring(1, character);
    picture += L'\'';
}

// The picture of one conversion; unpadded ("-") forms drop the leading zero. Fields without a counterpart
// (time zone, week numbers) give nothing.
std::wstring pictureOfConversion(wchar_t conversion, bool unpadded, std::wstring_view twelveHourFormat)
{
    // Keeps the first letter of the padded form, so "HH" becomes "H".
    auto number = [unpadded](const wchar_t* padded) { return unpadded ? std::wstring(padded, 1) : padded; };
    switch (conversion) {
    case L'H':
        return number(L"HH");
    case L'k':
        return L"H";
    case L'I':
        return number(L"hh");
    case L'l':
        return L"h";
    case L'M':
        return number(L"mm");
    case L'S':
        return number(L"ss");
    case L'p':
    case L'P':
        return L"tt";
    case L'R':
        return L"HH':'mm";
    case L'T':
        return L"HH':'mm':'ss";
    case L'r':
        // The locale's own format is translated by a nested call. A format that contains %r itself
        // would refer back to itself, so a fixed 12-hour picture is used for it.
        return twelveHourFormat.find(L"%r") == std::wstring_view::npos ? Picture::fromStrftime(twelveHourFormat, {})
                                                                       : std::wstring(L"hh':'mm':'ss' 'tt");
    case L'd':
        return number(L"dd");
    case L'e':
        return L"d";
    case L'm':
        return number(L"MM");
    case L'y':
        return L"yy";
    case L'Y':
        return L"yyyy";
    case L'b':
    case L'h':
        return L"MMM";
    case L'B':
        return L"MMMM";
    case L'a':
        return L"ddd";
    case L'A':
        return L"dddd";
    case L'D':
        return L"MM'/'dd'/'yy";
    case L'F':
        return L"yyyy'-'MM'-'dd";
    case L'n':
        return L"'\n'";
    case L't':
        return L"'\t'";
    case L'%':
        return L"'%'";
    default:
        return {};
    }
}

} // namespace

Picture::Picture(std::wstring_view text, std::wstring_view fieldLetters)
{
    for (size_t index = 0; index < text.size();) {
        wchar_t character = text[index];
        if (character == L'\'') {
            // Reads quoted text up to its closing quote; a doubled quote stands for one quote
            // character. Without a closing quote the rest of the text is literal.
            for (++index; index < text.size(); ++index) {
                if (text[index] != L'\'') {
                    appendLiteral(m_tokens, text[index]);
                } else if (index + 1 < text.size() && text[index + 1] == L'\'') {
                    appendLiteral(m_tokens, L'\'');
                    ++index;
                } else {
                    break;
                }
            }
            ++index;
            continue;
        }
        if (fieldLetters.find(character) == std::wstring_view::npos) {
            appendLiteral(m_tokens, character);
            ++index;
            continue;
        }
        // A run of the same letter makes one field: "hh:mm" gives h with count 2, a literal ":"
        // and m with count 2.
        size_t end = text.find_first_not_of(character, index);
        if (end == std::wstring_view::npos) end = text.size();
        m_tokens.push_back({ character, static_cast<int>(end - index), {} });
        index = end;
    }
}

// Builds a new list in one pass. Dropping s from "hh:mm:ss tt" removes the ":" already kept before
// it and then keeps " " and tt. Dropping t from "tt hh:mm" finds no field before it, so the " "
// that follows is skipped instead.
void Picture::drop(std::wstring_view letters)
{
    std::vector<Token> kept;
    bool keptField = false;
    bool skipLiteralAfter = false;
    for (Token& token : m_tokens) {
        if (token.field != 0 && letters.find(token.field) != std::wstring_view::npos) {
            // Once a field has been kept the list cannot run empty here, because the loop stops at
            // that field. Literal text ahead of the first kept field is left alone.
            while (keptField && kept.back().field == 0)
                kept.pop_back();
            skipLiteralAfter = !keptField;
            continue;
        }
        if (token.field == 0 && skipLiteralAfter) continue;
        skipLiteralAfter = false;
        keptField = keptField || token.field != 0;
        kept.push_back(std::move(token));
    }
    m_tokens = std::move(kept);
}

// The count stays as it was, so "hh" becomes "HH" and "h" becomes "H".
void Picture::replaceField(wchar_t from, wchar_t to)
{
    for (Token& token : m_tokens)
        if (token.field == from) token.field = to;
}

std::wstring Picture::fromStrftime(std::wstring_view format, std::wstring_view twelveHourFormat)
{
    std::wstring picture;
    std::wstring literal;
    for (size_t index = 0; index < format.size(); ++index) {
        // A single % at the very end starts no conversion and is kept as text.
        if (format[index] != L'%' || index + 1 >= format.size()) {
            literal += format[index];
            continue;
        }
        bool unpadded = false;
        ++index;
        // Flags, a width and the E/O modifiers change nothing a picture can show, except "-".
        while (index < format.size()
            && std::wstring_view(L"-_0^#EO123456789").find(format[index]) != std::wstring_view::npos) {
            unpadded = unpadded || format[index] == L'-';
            ++index;
        }
        // A format that ends within the flags gives no field; the literal text gathered so far is
        // still added after the loop.
        if (index >= format.size()) break;
        // The waiting text goes out before the field to keep the order of the format.
        appendQuoted(picture, literal);
        literal.clear();
        picture += pictureOfConversion(format[index], unpadded, twelveHourFormat);
    }
    appendQuoted(picture, literal);
    return picture;
}

} // namespace velmora::platform
