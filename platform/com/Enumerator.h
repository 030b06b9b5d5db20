// The enumerators of connection points and connections: a snapshot taken when they are made, so that a
// change to the point or the container during a walk cannot invalidate it.
#pragma once

#include "platform/comconnection.h"

#include <vector>

namespace velmora::platform {

// These overloads let one template count references both for a struct that carries an interface
// pointer and for a bare pointer.
inline void retainItem(CONNECTDATA& item)
{
    if (item.pUnk) item.pUnk->AddRef();
}
inline void releaseItem(CONNECTDATA& item)
{
    if (item.pUnk) item.pUnk->Release();
}
inline void retainItem(IConnectionPoint* item)
{
    if (item) item->AddRef();
}
inline void releaseItem(IConnectionPoint* item)
{
    if (item) item->Release();
}

// Items are raw and counted by hand: the constructor retains each one, the destructor releases
// each one, and Next retains once more for its caller. m_position stays between 0 and the item
// count.
template <typename Interface, typename Item> class Enumerator final : public ComObject<Interface> {
public:
    // Holds a reference of its own on every item.
    explicit Enumerator(std::vector<Item> items, std::size_t position = 0)
        : m_items(std::move(items))
        , m_position(position)
    {
        for (Item& item : m_items)
            retainItem(item);
    }

    HRESULT Next(ULONG count, Item* items, ULONG* fetched) override
    {
        if (fetched) *fetched = 0;
        // The count may be left out only when one item is asked for, since S_OK or S_FALSE then
        // tells whether it was given.
        if (!items || (!fetched && count != 1)) return E_POINTER;
        ULONG given = 0;
        for (; given < count && m_position < m_items.size(); ++given, ++m_position) {
            items[given] = m_items[m_position];
            retainItem(items[given]);
        }
        if (fetched) *fetched = given;
        // With three items, Next(2) gives two and S_OK; a second Next(2) gives one and S_FALSE.
        return given == count ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG count) override
    {
        // Comparing with what remains keeps m_position from passing the end, so this subtraction
        // cannot wrap. Skipping 5 with 2 left stops at the end with S_FALSE.
        std::size_t remaining = m_items.size() - m_position;
        if (count > remaining) {
            m_position = m_items.size();
            return S_FALSE;
        }
        m_position += count;
        return S_OK;
    }

    HRESULT Reset() override
    {
        m_position = 0;
        return S_OK;
    }

    // The copy starts at the current position and retains the items itself, so either enumerator
    // can advance or go away without affecting the other.
    HRESULT Clone(Interface** copy) override
    {
        if (!copy) return E_POINTER;
        *copy = new (std::nothrow) Enumerator(m_items, m_position);
        return *copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~Enumerator() override
    {
        for (Item& item : m_items)
            releaseItem(item);
    }

    std::vector<Item> m_items;
    std::size_t m_position;
};

using ConnectionEnumerator = Enumerator<IEnumConnections, CONNECTDATA>;
using ConnectionPointEnumerator = Enumerator<IEnumConnectionPoints, IConnectionPoint*>;

} // namespace velmora::platform
