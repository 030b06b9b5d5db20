/*
 * Keeps a tree of nodes, derives each node's world matrix from its parent's and sorts the visible
 * drawable nodes into layer lists. Setters that move a node mark its whole subtree dirty; the next
 * update walks from parent to child, recomputes the dirty matrices and links the nodes. Hit tests
 * and local coordinates both go through screenBox, which reads the world matrix as last computed,
 * so a change shows there only after the transform has been updated. Each child sits in one
 * parent's vector, and release takes a subtree apart.
 */
#include "framework/ui/ZanUINode.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/RedrawFlag.h"
#include "framework/ui/ZanUIDisplay.h"

#include <algorithm>

namespace {

// The z-scale entry of the world matrix: with a uniform scale and rotation about z only it is the accumulated
// scale.
constexpr int kScaleColumn = 2;
constexpr int kScaleRow = 2;
constexpr int kTranslationColumn = 3;

} // namespace

ZanUINode::ZanUINode(ZanUIDisplay* display)
    : m_display(display)
{
}

ZanUINode::~ZanUINode() = default;

bool ZanUINode::isInputEnabled() const
{
    // Reads this node's own flag only; neither visibility nor the parents are considered.
    return testFlags(kFlagInput);
}

void ZanUINode::enableInput()
{
    setFlags(kFlagInput, true);
}

void ZanUINode::disableInput()
{
    clearFlags(kFlagInput, true);
}

std::int64_t ZanUINode::boxStart(UINT alignment, std::int64_t size, UINT centreFlag, UINT farFlag)
{
    // The centre flag wins when both are set. The shift drops an odd unit, so a size of 5 goes
    // back by 2.
    if (alignment & centreFlag) return -(size >> 1);
    if (alignment & farFlag) return -size;
    return 0;
}

ZanUINode::ScreenBox ZanUINode::screenBox() const
{
    LONG scale = m_worldMatrix.at(kScaleColumn, kScaleRow);
    LONG windowWidth = m_display ? m_display->getWidth() : 0;
    LONG windowHeight = m_display ? m_display->getHeight() : 0;
    // The anchor lies on whole pixels: the whole-pixel part of the translation (rounded down) from the centre.
    std::int64_t anchorX = fixedFromInt(fixedToInt(m_worldMatrix.at(kTranslationColumn, 0)) + windowWidth / 2);
    std::int64_t anchorY = fixedFromInt(fixedToInt(m_worldMatrix.at(kTranslationColumn, 1)) + windowHeight / 2);
    ScreenBox box;
    // Both factors are 16.16, so the 64-bit product is shifted back once: a scale of 0x8000 makes
    // a 100-pixel width 50 pixels.
    box.width = (static_cast<std::int64_t>(scale) * m_width) >> 16;
    box.height = (static_cast<std::int64_t>(scale) * m_height) >> 16;
    box.left = anchorX + boxStart(m_alignment, box.width, kAlignCentre, kAlignRight);
    box.top = anchorY + boxStart(m_alignment, box.height, kAlignMiddle, kAlignBottom);
    return box;
}

bool ZanUINode::hitTest(const POINT& point) const
{
    ScreenBox box = screenBox();
    // The point is widened to 64 bits before it is scaled, so large window coordinates cannot
    // overflow.
    std::int64_t x = static_cast<std::int64_t>(point.x) * kFixedOne;
    std::int64_t y = static_cast<std::int64_t>(point.y) * kFixedOne;
    return x >= box.left && x <= box.left + box.width && y >= box.top && y <= box.top + box.height;
}

LONG ZanUINode::toLocalX(LONG windowX) const
{
    // Subtracted at full precision and then rounded down: window x 10 with the box at 4.5 gives 5,
    // and a point left of the box gives a negative value.
    return static_cast<LONG>((static_cast<std::int64_t>(windowX) * kFixedOne - screenBox().left) >> 16);
}

LONG ZanUINode::toLocalY(LONG windowY) const
{
    return static_cast<LONG>((static_cast<std::int64_t>(windowY) * kFixedOne - screenBox().top) >> 16);
}

bool ZanUINode::isAncestorOrSelf(const ZanUINode* node) const
{
    // Climbs from this node to the root. addChild asks it about the new child, which is refused if
    // it is found on that path.
    for (const ZanUINode* ancestor = this; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == node) return true;
    }
    return false;
}

void ZanUINode::addChild(ZanUINode* child)
{
    if (child == nullptr || isAncestorOrSelf(child)) return;
    // Two owners would release it twice.
    if (child->m_parent) child->m_parent->removeChild(child, false);
    m_children.push_back(child);
    child->m_parent = this;
}

void ZanUINode::removeChild(ZanUINode* child, bool destroy)
{
    auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found == m_children.end()) return;
    m_children.erase(found);
    // Cleared before the release below, which would otherwise call back into this parent.
    child->m_parent = nullptr;
    if (destroy) child->release();
}

void ZanUINode::removeAllChildren()
{
    releaseChildren();
}

void ZanUINode::releaseChildren()
{
    // Taken out first, so that a child's release finds no parent to detach itself from.
    std::vector<ZanUINode*> children;
    children.swap(m_children);
    for (ZanUINode* child : children) {
        child->m_parent = nullptr;
        child->release();
    }
}

void ZanUINode::release()
{
    // Detaching comes first, so the parent is not left with a pointer to a deleted node. The
    // object is gone after the last line, so nothing may use it once release returns.
    if (m_parent) m_parent->removeChild(this, false);
    releaseChildren();
    delete this;
}

void ZanUINode::update(LayerLists& lists)
{
    // Cleared ahead of the visibility check, so a hidden node keeps no link from an earlier frame.
    m_nextInLayer = nullptr;
    // Ends the visit for the whole subtree: nodes below a hidden one are not drawn, and their
    // dirty flags wait until it is shown.
    if (!testFlags(kFlagVisible)) return;
    // Has to come before the children's visit, since their matrices start from this one.
    if (testFlags(kFlagDirty)) updateTransform();
    if (testFlags(kFlagDrawable)) {
        // Each node goes in at the head, so the list runs against the visiting order: siblings A,
        // then B leave B -> A, and A is drawn last, on top.
        ZanUINode*& head = lists[std::min<UINT>(m_layer, kLayerCount - 1)];
        m_nextInLayer = head;
        head = this;
    }
    // By index: a visit may change the tree below it.
    for (size_t index = 0; index < m_children.size(); ++index)
        m_children[index]->update(lists);
}

void ZanUINode::setLayer(UINT layer)
{
    m_layer = layer;
    setRedrawNeeded(true);
}

void ZanUINode::setSize(LONG width, LONG height)
{
    m_width = width;
    m_height = height;
    setRedrawNeeded(true);
}

void ZanUINode::setAlignment(UINT flags)
{
    m_alignment = flags;
    markDirty();
}

void ZanUINode::markDirty()
{
    setRedrawNeeded(true);
    m_flags |= kFlagDirty;
    // World matrices below this node contain its own, so they go stale with it.
    for (ZanUINode* child : m_children)
        child->markDirty();
}

void ZanUINode::setFlags(UINT mask, bool recursive)
{
    m_flags |= mask;
    if (recursive) {
        for (ZanUINode* child : m_children)
            child->setFlags(mask, recursive);
    }
    setRedrawNeeded(true);
}

void ZanUINode::clearFlags(UINT mask, bool recursive)
{
    m_flags &= ~mask;
    if (recursive) {
        for (ZanUINode* child : m_children)
            child->clearFlags(mask, recursive);
    }
    setRedrawNeeded(true);
}

void ZanUINode::onOrientationChanged(bool landscape)
{
    // An index stays usable if an override adds children during the loop, where growth of the
    // vector would invalidate an iterator.
    for (size_t index = 0; index < m_children.size(); ++index)
        m_children[index]->onOrientationChanged(landscape);
}

void ZanUINode::updateTransform()
{
    FixedMatrix world;
    if (m_parent) {
        // Called outside the frame's walk, a node may have a stale parent. The recursion climbs
        // through dirty parents and stops at the first clean one, whose matrix is current.
        if (m_parent->testFlags(kFlagDirty)) m_parent->updateTransform();
        world = m_parent->m_worldMatrix;
    }
    // Position, scale and rotation do not commute, so their order fixes how the subtree is laid
    // out. m_z does not enter the matrix.
    if (m_x != 0 || m_y != 0) world.translate(m_x, m_y, 0);
    if (m_scale != kFixedOne) world.scale(m_scale);
    if (m_rotation != 0) world.rotateZ(m_rotation);
    m_worldMatrix = world;
    m_flags &= ~kFlagDirty;
}

void ZanUINode::setPosition(LONG x, LONG y, LONG z)
{
    m_x = x;
    m_y = y;
    m_z = z;
    markDirty();
}

void ZanUINode::setScale(LONG scale)
{
    if (scale == m_scale) return;
    m_scale = scale;
    markDirty();
}

void ZanUINode::setRotation(LONG degrees)
{
    if (degrees == m_rotation) return;
    m_rotation = degrees;
    markDirty();
}

void ZanUINode::getPosition(LONG* x, LONG* y, LONG* z) const
{
    if (x) *x = m_x;
    if (y) *y = m_y;
    if (z) *z = m_z;
}

ZanUINode* ZanUINode::getChild(int index) const
{
    if (index < 0 || index >= getChildCount()) return nullptr;
    return m_children[static_cast<size_t>(index)];
}

void ZanUINode::swapChildren(int first, int second)
{
    if (first < 0 || second < 0 || first >= getChildCount() || second >= getChildCount()) return;
    std::swap(m_children[static_cast<size_t>(first)], m_children[static_cast<size_t>(second)]);
    // The drawing order changed.
    setRedrawNeeded(true);
}
