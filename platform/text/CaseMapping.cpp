/*
 * Converts case and compares text without regard to case, independent of the user's locale. ASCII
 * is handled by arithmetic, the rest by the C library with Locale::classic(). caseFold() combines
 * both conversions, compareIgnoringCase() compares its results character by character, and the two
 * C-style functions at the end add null handling and a length limit.
 */
#include "platform/text.h"
#include "text/Locale.h"

#include <cstdint>
#include <cwchar>
#include <wctype.h>

namespace velmora::platform {

namespace {

constexpr wchar_t capitalIWithDot = 0x0130;
constexpr wchar_t smallDotlessI = 0x0131;

bool isAscii(wchar_t character)
{
    // Where wchar_t is signed, a negative value would pass the upper test alone.
    return character >= 0 && character < 0x80;
}

std::uint32_t codePoint(wchar_t character)
{
    // Unsigned, so the order of characters does not depend on the signedness of wchar_t.
    return static_cast<std::uint32_t>(character);
}

} // namespace

wchar_t toLowerCase(wchar_t character)
{
    if (isAscii(character)) return character >= L'A' && character <= L'Z' ? character + (L'a' - L'A') : character;
    return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(character), Locale::classic()));
}

wchar_t toUpperCase(wchar_t character)
{
    if (isAscii(character)) return character >= L'a' && character <= L'z' ? character - (L'a' - L'A') : character;
    return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(character), Locale::classic()));
}

// Each character maps to exactly one, so the length stays the same; expansions such as sharp s to
// "SS" do not happen.
std::wstring toLowerCase(std::wstring_view text)
{
    std::wstring lower(text);
    for (wchar_t& character : lower)
        character = toLowerCase(character);
    return lower;
}

std::wstring toUpperCase(std::wstring_view text)
{
    std::wstring upper(text);
    for (wchar_t& character : upper)
        character = toUpperCase(character);
    return upper;
}

// Lower case of the upper case: brings final and lunate sigma, the micro sign, long s, title-case digraphs and
// the Kelvin sign to the letter they fold to. The dotted and dotless i of Turkish fold only to themselves.
wchar_t caseFold(wchar_t character)
{
    if (isAscii(character)) return toLowerCase(character);
    if (character == capitalIWithDot || character == smallDotlessI) return character;
    // Upper case has to come first: final sigma U+03C2 goes to U+03A3 and then to U+03C3, while
    // lower case alone would leave it as it is.
    return toLowerCase(toUpperCase(character));
}

int compareIgnoringCase(std::wstring_view left, std::wstring_view right)
{
    size_t common = left.size() < right.size() ? left.size() : right.size();
    for (size_t index = 0; index < common; ++index) {
        std::uint32_t leftFolded = codePoint(caseFold(left[index]));
        std::uint32_t rightFolded = codePoint(caseFold(right[index]));
        // Letters rank by their folded form: "a" (97) comes before "B" (folded to 98), though the
        // raw B is 66.
        if (leftFolded != rightFolded) return leftFolded < rightFolded ? -1 : 1;
    }
    if (left.size() == right.size()) return 0;
    // With an equal beginning the shorter text comes first, so "abc" against "abcd" gives -1.
    return left.size() < right.size() ? -1 : 1;
}

} // namespace velmora::platform

namespace {
// Lies outside the -1, 0 and 1 of a real comparison, so a null argument can be told apart.
constexpr int nullTextResult = 0x7FFFFFFF;
} // namespace

int _wcsicmp(const wchar_t* left, const wchar_t* right)
{
    if (left == nullptr || right == nullptr) return nullTextResult;
    return velmora::platform::compareIgnoringCase(left, right);
}

int _wcsnicmp(const wchar_t* left, const wchar_t* right, size_t count)
{
    if (left == nullptr || right == nullptr) return nullTextResult;
    // wcsnlen() stops at count, so neither text needs a terminator within it. A count of 0
    // compares two empty texts and gives 0.
    return velmora::platform::compareIgnoringCase(
        std::wstring_view(left, wcsnlen(left, count)), std::wstring_view(right, wcsnlen(right, count)));
}
