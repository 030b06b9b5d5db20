/*
 * Applies a request received from another process to a top-level window of this one. A post goes
 * into the owner thread's queue under the window manager's lock, while activation changes are
 * handed to the owner thread after the lock is released.
 */
#include "window/RemoteDelivery.h"

#include "platform/window.h"
#include "window/Activation.h"
#include "window/MessagePump.h"
#include "window/WindowManager.h"

namespace velmora::platform {

void RemoteDelivery::deliver(const RemoteRequest& request)
{
    HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request.window));
    HWND other = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request.otherWindow));
    if (!WindowManager::isLocal(window)) return;
    DWORD owner;
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        auto record = manager.find(window);
        // The window may have gone since the sender looked it up. The request is then dropped
        // silently, as no answer travels back.
        if (!record || !record->isTopLevel() || record->state != WindowState::Alive) return;
        owner = record->threadId;
        if (request.kind == RemoteRequestKind::Post) {
            if (auto queue = manager.queueOf(owner)) {
                MessagePump::postToQueue(*queue, window, request.message, static_cast<WPARAM>(request.wParam),
                    static_cast<LPARAM>(request.lParam), QS_POSTMESSAGE);
            }
            return;
        }
    }
    // The handles are captured by value, so the task does not depend on the request. An unknown
    // kind matches neither branch and is ignored.
    if (request.kind == RemoteRequestKind::Activate)
        MessagePump::runOnThread(owner, [window, other] { Activation::activate(window, other); });
    else if (request.kind == RemoteRequestKind::Deactivate)
        MessagePump::runOnThread(owner, [window, other] { Activation::deactivate(window, other); });
}

} // namespace velmora::platform
