// The vertical list of the toolkit: item nodes stacked from top to bottom, scrolled by touch (drag, fling, a
// spring back at the ends), by the Up and Down keys and by moving the focus between items. Offsets and the
// content height are 64-bit 16.16, so very long lists do not overflow.
//
// Each frame the list places the items that intersect its view and hides the others; items more than 400 pixels
// from the view are suspended (kFlagSuspended on their subtree) so that they can drop their text textures, items
// nearer are woken early. A tap goes to the item under the point.
//
// Threads: the frame, keys and touches run on the UI thread; screens add and remove items from other threads.
// The list lock covers every item change, the whole frame (with the visit of the children), key handling and tap
// delivery. An item removed with destroy off the UI thread (the thread of the list's frames) is taken out of the
// tree at once but released at the list's next frame: the display may still be drawing the layer lists of the
// frame before, which link it.
#pragma once

#include "framework/ui/UIFocusableComponent.h"
#include "framework/widgets/IUIListMovementListener.h"

#include <cstdint>
#include <deque>
#include <platform/kernel.h>
#include <vector>

class ZanUIInputManager;

class UIComponentScrollableList : public UIFocusableComponent {
public:
    // Set on the subtree of an item far from the view: what it draws may be dropped.
    static constexpr UINT kFlagSuspended = 16;
    // Motion states.
    static constexpr int kStateEmpty = 0;
    static constexpr int kStateChanged = 1;
    static constexpr int kStateAtRest = 2;
    static constexpr int kStateDragging = 3;
    static constexpr int kStateFlinging = 4;
    static constexpr int kStateSpring = 5;

    static constexpr LONG kWakeDistance = 400 << 16;
    static constexpr DWORD kSampleSpan = 150;
    // A touch that lands while the list moves this fast (pixels per sample window) stops it and is no tap.
    static constexpr LONG kCatchSpeed = 0xA332D;
    static constexpr LONG kKeyStep = 50 << 16;
    static constexpr LONG kKeyStartSpeed = 25 << 16;

    // Registers with the input manager for touch; it may be null (no input).
    UIComponentScrollableList(ZanUIDisplay* display, ZanUIInputManager* input);

    void onKey(UINT key, UINT state, bool* handled) override;
    void onTouch(UINT type, const POINT* point, DWORD time, bool* handled) override;
    void removeChild(ZanUINode* child, bool destroy) override;
    void removeAllChildren() override;
    void update(LayerLists& lists) override;
    void setSize(LONG width, LONG height) override;
    void onOrientationChanged(bool landscape) override;
    // Leaves the input manager and releases items waiting for their release, then the subtree.
    void release() override;
    void activate() override;
    void deactivate() override;
    int findFocusable(int direction) const override;

    // A null item is ignored. The item gets the left-top alignment and goes below the others; a focusable item
    // joins the focus chain unless plainChild is set. Any thread.
    virtual void addItem(ZanUIComponent* item, bool plainChild);
    // Unless dragging: no speed, offset into range; a running fling or spring goes on.
    virtual void stopScroll();
    virtual void clampOffset();
    virtual void scrollToTop();
    virtual void setMovementListener(IUIListMovementListener* listener);
    virtual int getItemCount();

    // Starts the spring towards the offset.
    void scrollTo(std::int64_t target);
    std::int64_t getMaxOffset() const;
    bool isOutOfRange() const;

    std::int64_t getOffset();
    std::int64_t getContentHeight();
    std::int64_t getItemOffset(int index);
    int getMotionState();
    LONG getVelocity();

protected:
    ~UIComponentScrollableList() override;

    // Whether the calling thread may release nodes at once: the thread of the list's frames, or any thread before
    // the first frame. Under the list lock.
    bool onFrameThread() const;
    // Under the list lock: takes a child out of the tree, releasing it at once or at the next frame (destroy).
    void detachChild(ZanUINode* child, bool destroy);
    // Under the list lock: the item's entries go and the items below move up by its height.
    void forgetItem(int index);
    void appendItem(ZanUIComponent* item, bool plainChild);
    void markChanged();
    LONG viewHeight() const { return getHeight(); }
    int itemIndexOf(const ZanUINode* node) const;

    CRITICAL_SECTION m_listLock;
    std::vector<ZanUIComponent*> m_items;
    std::vector<std::int64_t> m_itemOffsets;
    std::int64_t m_contentHeight = 0;
    std::int64_t m_offset = 0;
    int m_state = kStateEmpty;

private:
    struct Sample {
        LONG delta;
        DWORD dt;
    };

    void startDrag(const POINT& point);
    void moveDrag(const POINT& point);
    void endDrag();
    void applyDrag(DWORD dt);
    void startFling();
    void flingStep(DWORD dt);
    void springStep(DWORD dt);
    void placeItems();
    void deliverTap(const POINT& point, DWORD time, bool* handled);
    void releasePending();

    ZanUIInputManager* m_input;
    POINT m_lastPoint {};
    LONG m_dragDelta = 0;
    LONG m_velocity = 0;
    DWORD m_lastTick = 0;
    bool m_ticked = false;
    bool m_flingCaught = false;
    std::int64_t m_scrollTarget = 0;
    std::int64_t m_flingStart = 0;
    float m_flingSpeed = 0;
    float m_flingDuration = 0;
    DWORD m_flingElapsed = 0;
    int m_rememberedFocus = -1;
    float m_springA = 0;
    float m_springB = 0;
    DWORD m_springElapsed = 0;
    IUIListMovementListener* m_listener = nullptr;
    CRITICAL_SECTION m_sampleLock;
    std::deque<Sample> m_samples;
    DWORD m_sampleTotal = 0;
    DWORD m_sampleWindow = 33;
    DWORD m_frameThread = 0;
    std::vector<ZanUINode*> m_pendingRelease;
};
