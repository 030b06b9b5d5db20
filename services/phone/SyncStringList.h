// A list of wide strings with its own lock; every operation takes it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class SyncStringList {
public:
    size_t size() const;
    void clear();
    void pushBack(const std::wstring& text);
    // Drops the last string when there is one.
    void popBack();
    // Pushes every character of the text as a string of its own.
    void appendCharacters(const std::wstring& text);
    std::vector<std::wstring> copy() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_strings;
};
