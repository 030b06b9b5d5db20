/*
 * Tracks what a window still has to repaint as one bounding rectangle in its record.
 * Painting::invalidate grows that rectangle and signals the queue of the window's thread, and
 * Painting::validate resets it.
 */
#include "window/Painting.h"

#include <algorithm>

namespace velmora::platform {

namespace {

bool isEmpty(const RECT& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

bool covers(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right
        && outer.bottom >= inner.bottom;
}

} // namespace

bool Painting::invalidate(WindowManager& manager, WindowRecord& record, const RECT* rect, bool erase)
{
    RECT client { 0, 0, record.width(), record.height() };
    RECT added = client;
    if (rect != nullptr) {
        added.left = std::max(rect->left, client.left);
        added.top = std::max(rect->top, client.top);
        added.right = std::min(rect->right, client.right);
        added.bottom = std::min(rect->bottom, client.bottom);
    }
    // In a window 100 wide, a rectangle from 90 to 150 is clipped to 90..100. One from 120 to 150
    // becomes left 120, right 100, which counts as empty here, so nothing is marked and nobody is
    // woken.
    if (isEmpty(added)) return false;
    UpdateRegion& update = record.update;
    if (update.empty) {
        // With no region pending the old bounds mean nothing, so they are replaced rather than
        // merged.
        update.bounds = added;
    } else {
        update.bounds.left = std::min(update.bounds.left, added.left);
        update.bounds.top = std::min(update.bounds.top, added.top);
        update.bounds.right = std::max(update.bounds.right, added.right);
        update.bounds.bottom = std::max(update.bounds.bottom, added.bottom);
    }
    update.empty = false;
    // A request to erase sticks: a later call without it must not cancel it before the region is
    // reset.
    update.erase = update.erase || erase;
    if (auto queue = manager.queueOf(record.threadId)) {
        queue->markNew(QS_PAINT);
        queue->wake();
    }
    return true;
}

void Painting::validate(WindowRecord& record, const RECT* rect)
{
    if (rect != nullptr && !covers(*rect, record.update.bounds)) return;
    record.update = UpdateRegion {};
}

} // namespace velmora::platform
