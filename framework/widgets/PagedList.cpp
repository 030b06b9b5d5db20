/*
 * Turns keys and control commands into moves of m_currentIndex, the item whose top belongs at the
 * top of the view. Each move changes the index freely, then scrollToCurrent clamps it, starts the
 * scroll and reports the position. m_lastIndex is the upper limit of the index and is recounted
 * whenever items or the view's size change. The list lock guards the index, the limit and the
 * pending flag, and the private helpers expect their caller to hold it.
 */
#include "framework/widgets/PagedList.h"

#include "framework/base/CriticalSectionLock.h"
#include "framework/ui/ZanUIInputManager.h"

#include <algorithm>

namespace {

// Keys, touch and characters.
constexpr DWORD kPagedListMask = 7;

} // namespace

PagedList::PagedList(ZanUIDisplay* display, ZanUIInputManager* input)
    : UIComponentScrollableList(display, input)
{
    if (input) input->addListener(this, kPagedListMask);
}

void PagedList::onKey(UINT key, UINT state, bool* handled)
{
    CriticalSectionLock lock(m_listLock);
    if (state != kKeyPressed) return;
    if (key == kKeyUp)
        previousItem();
    else if (key == kKeyDown)
        nextItem();
}

void PagedList::onTouch(UINT type, const POINT* point, DWORD time, bool* handled)
{
    if (type == kTouchTap) UIComponentScrollableList::onTouch(type, point, time, handled);
}

void PagedList::removeChild(ZanUINode* child, bool destroy)
{
    CriticalSectionLock lock(m_listLock);
    UIComponentScrollableList::removeChild(child, destroy);
    updatePageCount();
}

void PagedList::removeAllChildren()
{
    CriticalSectionLock lock(m_listLock);
    UIComponentScrollableList::removeAllChildren();
    // An empty list reports itself as both first and last, the same as one that fits in a single
    // view.
    m_currentIndex = 0;
    m_lastIndex = 0;
    notifyPosition();
}

void PagedList::update(LayerLists& lists)
{
    CriticalSectionLock lock(m_listLock);
    fadeCutItems();
    UIComponentScrollableList::update(lists);
    // Changes made on other threads are reported here, on the thread of the frames.
    if (m_positionPending) notifyPosition();
}

// An item 50 high whose top is 20 above the view gets 65536 - 20 * 65536 / 50 = 39322, about 0.6.
// The sums are 64-bit because a 16.16 length times 65536 does not fit in 32 bits. Items of no
// height are skipped, which also avoids a division by zero.
void PagedList::fadeCutItems()
{
    std::int64_t viewBottom = m_offset + viewHeight();
    for (size_t index = 0; index < m_items.size(); ++index) {
        ZanUIComponent* item = m_items[index];
        std::int64_t height = item->getHeight();
        if (!item->testFlags(kFlagVisible) || height == 0) continue;
        std::int64_t top = m_itemOffsets[index];
        std::int64_t bottom = top + height;
        std::int64_t clipped = 0;
        if (top < m_offset)
            clipped = m_offset - top;
        else if (bottom > viewBottom)
            clipped = bottom - viewBottom;
        item->setAlpha(static_cast<LONG>(0x10000 - clipped * 65536 / height));
    }
}

void PagedList::setSize(LONG width, LONG height)
{
    CriticalSectionLock lock(m_listLock);
    UIComponentScrollableList::setSize(width, height);
    updatePageCount();
    if (m_items.empty()) return;
    // The new height may have lowered m_lastIndex, so the index is clamped before its offset is
    // used. The offset is set directly, without a scroll, and the position is reported again
    // because the clamp may have moved the index.
    clampIndex();
    m_offset = m_itemOffsets[m_currentIndex];
    notifyPosition();
}

void PagedList::addItem(ZanUIComponent* item, bool plainChild)
{
    CriticalSectionLock lock(m_listLock);
    UIComponentScrollableList::addItem(item, plainChild);
    updatePageCount();
}

void PagedList::addItems(ZanUIComponent* const* items, bool plainChild, int count)
{
    if (items == nullptr) return;
    CriticalSectionLock lock(m_listLock);
    for (int index = 0; index < count; ++index)
        if (items[index]) appendItem(items[index], plainChild);
    markChanged();
    updatePageCount();
}

void PagedList::setPagedListListener(IPagedListListener* listener)
{
    CriticalSectionLock lock(m_listLock);
    // The new listener is not told the position now; it hears the next report. Null ends the
    // reports.
    m_pagedListener = listener;
}

void PagedList::onControlCommand(int command)
{
    CriticalSectionLock lock(m_listLock);
    switch (command) {
    case kPreviousItem:
        previousItem();
        break;
    case kNextItem:
        nextItem();
        break;
    case kPreviousPage:
        previousPage();
        break;
    case kNextPage:
        nextPage();
        break;
    default:
        break;
    }
}

int PagedList::getCurrentIndex()
{
    CriticalSectionLock lock(m_listLock);
    return m_currentIndex;
}

int PagedList::getLastIndex()
{
    CriticalSectionLock lock(m_listLock);
    return m_lastIndex;
}

// The limit is m_lastIndex and not the last item, so a move to the end keeps the view filled.
void PagedList::clampIndex()
{
    m_currentIndex = std::max(std::min(m_currentIndex, m_lastIndex), 0);
}

void PagedList::notifyPosition()
{
    // Only the flag is kept, not the position, so several changes before the next frame become one
    // report of the latest state. The listener is called with the list lock held.
    if (!onFrameThread()) {
        m_positionPending = true;
        return;
    }
    m_positionPending = false;
    if (m_pagedListener) m_pagedListener->onListPosition(m_currentIndex == 0, m_currentIndex == m_lastIndex);
}

void PagedList::scrollToCurrent()
{
    clampIndex();
    scrollTo(m_itemOffsets[m_currentIndex]);
    notifyPosition();
}

void PagedList::previousItem()
{
    if (m_items.empty()) return;
    // May become -1 here; scrollToCurrent brings it back to 0 before it is used as an index.
    --m_currentIndex;
    scrollToCurrent();
}

void PagedList::nextItem()
{
    if (m_items.empty()) return;
    ++m_currentIndex;
    scrollToCurrent();
}

// With items 30 high and a view of 100, item 5 starts at 150, so start is 50 and the loop goes
// back to item 2 at 60.
void PagedList::previousPage()
{
    if (m_items.empty()) return;
    clampIndex();
    std::int64_t start = m_itemOffsets[m_currentIndex] - viewHeight();
    if (start <= 0) {
        m_currentIndex = 0;
    } else {
        // The earliest item that starts no more than one view height above the old top.
        for (int index = m_currentIndex; index >= 0 && m_itemOffsets[index] >= start; --index)
            m_currentIndex = index;
    }
    scrollToCurrent();
}

// With the same items, item 2 starts at 60 and end is 160, so the move goes to item 5 at 150. That
// item was cut by the bottom edge and now heads the next page.
void PagedList::nextPage()
{
    if (m_items.empty()) return;
    clampIndex();
    std::int64_t end = m_itemOffsets[m_currentIndex] + viewHeight();
    // The last item that starts inside the old view or at its bottom edge.
    for (int index = m_currentIndex; index < static_cast<int>(m_items.size()) && m_itemOffsets[index] <= end; ++index)
        m_currentIndex = index;
    scrollToCurrent();
}

// Walks back from the end while the rest of the content still fits. Five items of 30 in a view of
// 100 have 90 left from item 2 but 120 from item 1, so the last index is 2.
void PagedList::updatePageCount()
{
    m_lastIndex = 0;
    for (int index = static_cast<int>(m_items.size()) - 1;
         index >= 0 && m_contentHeight - m_itemOffsets[index] <= viewHeight(); --index)
        m_lastIndex = index;
    notifyPosition();
}
