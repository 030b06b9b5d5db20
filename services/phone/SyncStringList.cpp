/*
 * Each method holds the lock only for its own duration, so another thread can come between a size
 * and a following popBack.
 */
#include "services/phone/SyncStringList.h"

size_t SyncStringList::size() const
{
    std::lock_guard lock(m_lock);
    return m_strings.size();
}

void SyncStringList::clear()
{
    std::lock_guard lock(m_lock);
    m_strings.clear();
}

void SyncStringList::pushBack(const std::wstring& text)
{
    std::lock_guard lock(m_lock);
    m_strings.push_back(text);
}

void SyncStringList::popBack()
{
    std::lock_guard lock(m_lock);
    if (!m_strings.empty()) m_strings.pop_back();
}

void SyncStringList::appendCharacters(const std::wstring& text)
{
    // One lock covers the whole text, so its characters stay adjacent: "abc" adds "a", "b" and
    // "c".
    std::lock_guard lock(m_lock);
    for (wchar_t character : text)
        m_strings.emplace_back(1, character);
}

std::vector<std::wstring> SyncStringList::copy() const
{
    std::lock_guard lock(m_lock);
    return m_strings;
}
