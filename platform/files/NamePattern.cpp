#include "files/NamePattern.h"

#include "platform/text.h"

namespace velmora::platform {

bool matchesNamePattern(std::wstring_view name, std::wstring_view pattern)
{
    if (pattern == L"*.*") return true;
    size_t nameIndex = 0;
    size_t patternIndex = 0;
    // Where the last '*' was, and how much of the name it took: on a mismatch it takes one character more.
    size_t starIndex = std::wstring_view::npos;
    size_t starTaken = 0;
    while (nameIndex < name.size()) {
        if (patternIndex < pattern.size() && pattern[patternIndex] == L'*') {
            starIndex = patternIndex++;
            starTaken = nameIndex;
            continue;
        }
        if (patternIndex < pattern.size()
            && (pattern[patternIndex] == L'?' || caseFold(pattern[patternIndex]) == caseFold(name[nameIndex]))) {
            ++patternIndex;
            ++nameIndex;
            continue;
        }
        if (starIndex == std::wstring_view::npos) return false;
        patternIndex = starIndex + 1;
        nameIndex = ++starTaken;
    }
    while (patternIndex < pattern.size() && pattern[patternIndex] == L'*')
        ++patternIndex;
    return patternIndex == pattern.size();
}

}  // namespace velmora::platform
