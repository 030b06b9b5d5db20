/*
 * Walks the command line once, building one word at a time; quoted decides whether a blank ends
 * it.
 */
#include "kernel/CommandLine.h"

namespace velmora::platform {

std::vector<std::wstring> splitCommandLine(std::wstring_view commandLine)
{
    std::vector<std::wstring> words;
    std::wstring word;
    // Tells an empty word from no word: a pair of quotes alone gives an empty word, a run of
    // blanks gives none.
    bool inWord = false;
    bool quoted = false;
    size_t index = 0;
    while (index < commandLine.size()) {
        wchar_t character = commandLine[index];
        if (character == L'\\') {
            size_t end = commandLine.find_first_not_of(L'\\', index);
            size_t count = (end == std::wstring_view::npos ? commandLine.size() : end) - index;
            index += count;
            inWord = true;
            if (index == commandLine.size() || commandLine[index] != L'"') {
                word.append(count, L'\\');
                continue;
            }
            // Three backslashes and a quote add one backslash and the quote itself. With two, one
            // backslash is added and the quote is left to the next round, where it opens or
            // closes.
            word.append(count / 2, L'\\');
            if (count % 2 == 1) {
                word += L'"';
                ++index;
            }
            continue;
        }
        if (character == L'"') {
            inWord = true;
            if (quoted && index + 1 < commandLine.size() && commandLine[index + 1] == L'"') {
                word += L'"';
                index += 2;
                continue;
            }
            quoted = !quoted;
            ++index;
            continue;
        }
        ++index;
        if ((character == L' ' || character == L'\t') && !quoted) {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has no defined content, so it is cleared for the next word.
            word.clear();
            inWord = false;
            continue;
        }
        word += character;
        inWord = true;
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace velmora::platform
