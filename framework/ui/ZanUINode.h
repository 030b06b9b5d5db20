// A node of the scene graph: a 2-D transform (16.16 position, uniform scale, rotation about z), a size, an
// alignment that says where the position lies in the node's box, a render layer and flags. The tree is rooted at
// the display's root node. Once a frame the UI thread visits it (update): world matrices of dirty nodes are
// recomputed and every visible drawable node is linked into the list of its layer; the display then draws the
// lists from layer 0 to 12. Within one layer an earlier sibling is drawn over a later one, and a node over its own
// descendants.
//
// A node owns its children. It is disposed of through release (its whole subtree goes with it), never deleted
// directly. The displayed tree belongs to the UI thread; a subtree may be built elsewhere before it is attached.
#pragma once

#include "framework/ui/FixedMatrix.h"
#include "framework/ui/IZanUIInputListener.h"

#include <array>
#include <cstdint>
#include <platform/types.h>
#include <vector>

class ZanUIDisplay;

class ZanUINode : public IZanUIInputListener {
public:
    // Alignment: one horizontal and one vertical flag.
    static constexpr UINT kAlignLeft = 1;
    static constexpr UINT kAlignCentre = 2;
    static constexpr UINT kAlignRight = 4;
    static constexpr UINT kAlignTop = 8;
    static constexpr UINT kAlignMiddle = 16;
    static constexpr UINT kAlignBottom = 32;
    static constexpr UINT kAlignDefault = kAlignCentre | kAlignMiddle;

    // Flags; bits from 16 up are free for derived classes.
    static constexpr UINT kFlagDirty = 1;
    static constexpr UINT kFlagVisible = 2;
    static constexpr UINT kFlagDrawable = 4;
    static constexpr UINT kFlagInput = 8;

    static constexpr UINT kLayerCount = 13;
    static constexpr UINT kDefaultLayer = 4;
    // The heads of the per-frame layer lists, layer 0 first.
    using LayerLists = std::array<ZanUINode*, kLayerCount>;

    // The display gives the window size (for hit tests); it may be null for a node that is never shown.
    explicit ZanUINode(ZanUIDisplay* display);
    ZanUINode(const ZanUINode&) = delete;
    ZanUINode& operator=(const ZanUINode&) = delete;

    void onKey(UINT key, UINT state, bool* handled) override { }
    void onTouch(UINT type, const POINT* point, DWORD time, bool* handled) override { }
    void onChar(WCHAR character, bool* handled) override { }
    bool isInputEnabled() const override;
    // Set and clear the input flag on the whole subtree.
    virtual void enableInput();
    virtual void disableInput();
    // Whether a window point (pixels from the window's top-left corner) lies in the node's box, edges included.
    // The box is scaled with the node's on-screen scale; rotation is not taken into account.
    virtual bool hitTest(const POINT& point) const;

    // A null child is ignored, and so is one that would make the tree a loop. A child that has a parent is first
    // taken from it, so adding moves it.
    virtual void addChild(ZanUINode* child);
    // Nothing happens unless it is a child. Without destroy the caller owns it again.
    virtual void removeChild(ZanUINode* child, bool destroy);
    virtual void removeAllChildren();
    // The frame's visit: see the class comment.
    virtual void update(LayerLists& lists);
    // Called with the node's world matrix as the model-view matrix; nothing in a plain node.
    virtual void draw() { }
    // Releases the subtree depth first, then deletes the node (taking it from its parent first).
    virtual void release();
    // Stored unchecked; a layer above 12 is drawn in 12.
    virtual void setLayer(UINT layer);
    virtual void setSize(LONG width, LONG height);
    virtual void setAlignment(UINT flags);
    // The node and its subtree get new world matrices before the next frame.
    virtual void markDirty();
    virtual void setFlags(UINT mask, bool recursive);
    virtual void clearFlags(UINT mask, bool recursive);
    virtual LONG getWidth() const { return m_width; }
    virtual LONG getHeight() const { return m_height; }
    // Passes the orientation on to every child; components switch their layouts here.
    virtual void onOrientationChanged(bool landscape);
    virtual void updateTransform();
    virtual ZanUINode* getParent() const { return m_parent; }

    // Marks the node dirty also when nothing changed.
    void setPosition(LONG x, LONG y, LONG z);
    // Each of these marks the node dirty only when the value changes.
    void setScale(LONG scale);
    void setRotation(LONG degrees);
    LONG getScale() const { return m_scale; }
    LONG getRotation() const { return m_rotation; }
    // Any of the pointers may be null.
    void getPosition(LONG* x, LONG* y, LONG* z) const;
    UINT getAlignment() const { return m_alignment; }
    UINT getLayer() const { return m_layer; }
    // True when any bit of the mask is set.
    bool testFlags(UINT mask) const { return (m_flags & mask) != 0; }
    // 16 values, column-major.
    const LONG* getWorldMatrix() const { return m_worldMatrix.data(); }
    // A window coordinate measured from the left (top) edge of the node's scaled box, in pixels.
    LONG toLocalX(LONG windowX) const;
    LONG toLocalY(LONG windowY) const;
    // Null when out of range.
    ZanUINode* getChild(int index) const;
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    // Exchanges two children, and with them their drawing order; nothing unless both indices are in range.
    void swapChildren(int first, int second);
    ZanUIDisplay* getDisplay() const { return m_display; }

    // The link of the layer list the node is in during a frame; the display follows and clears it.
    ZanUINode* getNextInLayer() const { return m_nextInLayer; }
    void setNextInLayer(ZanUINode* next) { m_nextInLayer = next; }

    // The node's box in the window as hitTest sees it: left and top edge, scaled width and height, all 16.16
    // window pixels.
    struct ScreenBox {
        std::int64_t left = 0;
        std::int64_t top = 0;
        std::int64_t width = 0;
        std::int64_t height = 0;
    };
    ScreenBox screenBox() const;

    // Where the box of that size starts from the node's position, along x (centreFlag kAlignCentre, farFlag
    // kAlignRight) or y (kAlignMiddle, kAlignBottom): half the size back when centred, the whole size when
    // aligned at the far edge, else 0 (the near edge, also when neither flag is set).
    static std::int64_t boxStart(UINT alignment, std::int64_t size, UINT centreFlag, UINT farFlag);

protected:
    // Only the fields are reset: children are disposed of through release.
    ~ZanUINode() override;

private:
    void releaseChildren();
    bool isAncestorOrSelf(const ZanUINode* node) const;

    FixedMatrix m_worldMatrix;
    ZanUIDisplay* m_display;
    UINT m_alignment = kAlignDefault;
    LONG m_x = 0;
    LONG m_y = 0;
    LONG m_z = 0;
    LONG m_scale = 0x10000;
    LONG m_rotation = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    ZanUINode* m_nextInLayer = nullptr;
    ZanUINode* m_parent = nullptr;
    std::vector<ZanUINode*> m_children;
    UINT m_layer = kDefaultLayer;
    UINT m_flags = kFlagDirty | kFlagVisible;
};
