/*
 * Looks up the thread's queue under the window manager's lock and returns its focus and capture
 * windows, both null without a queue.
 */
#include "present/ThreadInput.h"

#include "window/WindowManager.h"

namespace velmora::platform {

ThreadInput ThreadInput::of(DWORD threadId)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    std::shared_ptr<ThreadQueue> queue = manager.queueOf(threadId);
    if (!queue) return {};
    return ThreadInput{queue->focus(), queue->capture()};
}

}  // namespace velmora::platform
