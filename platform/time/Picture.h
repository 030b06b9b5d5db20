// A format picture of the time and date calls: fields ("hh", "MMMM") and literal text ("':'", "/").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

class Picture {
public:
    struct Token {
        wchar_t field; // the field letter, or 0 for literal text
        int count; // how often the letter repeats
        std::wstring literal;
    };

    // fieldLetters are the letters that make fields ("hHmst" for times); every other character is literal,
    // and 'text' is literal with '' for a quote.
    Picture(std::wstring_view text, std::wstring_view fieldLetters);

    // Leaves out the fields of these letters with the literal text before each one, or after it when no
    // field precedes ("hh:mm:ss tt" without seconds is "hh:mm tt").
    void drop(std::wstring_view letters);
    // Turns every field of one letter into another ('h' into 'H' for a 24-hour clock).
    void replaceField(wchar_t from, wchar_t to);
    const std::vector<Token>& tokens() const { return m_tokens; }

    // The picture of a C library time format ("%d.%m.%Y" gives "dd'.'MM'.'yyyy"); %r takes twelveHourFormat.
    static std::wstring fromStrftime(std::wstring_view format, std::wstring_view twelveHourFormat);

private:
    std::vector<Token> m_tokens;
};

} // namespace velmora::platform
