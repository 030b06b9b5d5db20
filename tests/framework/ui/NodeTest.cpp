// The scene graph without GL: hit tests and local coordinates, the per-frame visit and its drawing order,
// dirty and redraw semantics, ownership. The display only gives the window size here.
#include "framework/ui/FixedPoint.h"
#include "framework/ui/RedrawFlag.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUINodeSprite.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A node that says when it goes.
class RecordingNode : public ZanUINode {
public:
    // The log must outlive the node, because the destructor still writes to it.
    RecordingNode(ZanUIDisplay* display, std::string name, std::vector<std::string>* log)
        : ZanUINode(display)
        , m_name(std::move(name))
        , m_log(log)
    {
    }

protected:
    // Protected, so a node goes through release() and not through delete or the end of a scope. A
    // derived destructor's body runs before that of its base, so a child logged before its parent
    // was released before the parent's destruction began.
    ~RecordingNode() override { m_log->push_back(m_name); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_display = new ZanUIDisplay;
        // Half of this size, (240, 268), is where a node at position 0, 0 under the root has its
        // anchor. The window coordinates in the tests below are counted from there.
        m_display->setSizeForTest(480, 536);
        m_root = new ZanUINode(m_display);
    }
    void TearDown() override
    {
        // The nodes were built with the display, so the root and what still hangs under it go
        // first.
        m_root->release();
        m_display->destroy();
    }

    // Position and size are given in whole pixels and converted to fixed point here. Once added,
    // the node is released along with its parent, so a test need not release it.
    ZanUINode* addNode(ZanUINode* parent, LONG x, LONG y, LONG width, LONG height, UINT alignment)
    {
        auto* node = new ZanUINode(m_display);
        node->setPosition(fixedFromInt(x), fixedFromInt(y), 0);
        node->setSize(fixedFromInt(width), fixedFromInt(height));
        node->setAlignment(alignment);
        parent->addChild(node);
        return node;
    }
    ZanUINodeSprite* addSprite(ZanUINode* parent, UINT layer)
    {
        auto* sprite = new ZanUINodeSprite(m_display, nullptr);
        sprite->setLayer(layer);
        parent->addChild(sprite);
        return sprite;
    }
    // The drawable nodes in the order the display draws them.
    std::vector<ZanUINode*> drawingOrder()
    {
        // The braces set each list head to null, and update() then links the visited nodes behind
        // the heads. It also recalculates the world transforms of those nodes and clears their
        // dirty flags, which is why several tests call this function and ignore the result.
        ZanUINode::LayerLists lists {};
        m_root->update(lists);
        std::vector<ZanUINode*> order;
        // The lists are walked from the lowest layer up, so what comes later in the result lies on
        // top.
        for (ZanUINode* head : lists) {
            for (ZanUINode* node = head; node; node = node->getNextInLayer())
                order.push_back(node);
        }
        return order;
    }

    ZanUIDisplay* m_display = nullptr;
    ZanUINode* m_root = nullptr;
};

// The alignment is a sum that names the point of the box lying on the anchor: 1, 2 or 4 for left,
// centre or right, plus 8, 16 or 32 for top, middle or bottom. So 36 puts the right-bottom corner
// there, and a 100 x 50 box runs from (140, 218) to (240, 268).
struct HitCase {
    UINT alignment;
    POINT inside[2]; // both corners of the box
    POINT outside[2]; // one pixel beyond either corner
};

TEST_F(NodeTest, HitTestsTheAlignedBoxWithBothEdgesIncluded)
{
    // 100 x 50 at the window centre (240, 268) of a 480 x 536 window.
    const HitCase cases[] = {
        { 18, { { 190, 243 }, { 290, 293 } }, { { 189, 243 }, { 240, 294 } } },
        { 9, { { 240, 268 }, { 340, 318 } }, { { 239, 268 }, { 341, 318 } } },
        { 36, { { 140, 218 }, { 240, 268 } }, { { 139, 218 }, { 240, 269 } } },
        { 12, { { 140, 268 }, { 240, 318 } }, { { 241, 268 }, { 140, 319 } } },
        { 17, { { 240, 243 }, { 340, 293 } }, { { 240, 242 }, { 341, 293 } } },
    };
    for (const HitCase& entry : cases) {
        ZanUINode* node = addNode(m_root, 0, 0, 100, 50, entry.alignment);
        // The setters only mark the node dirty, so the transform the hit test relies on is brought
        // up to date here, without a visit of the tree.
        node->updateTransform();
        for (const POINT& point : entry.inside)
            EXPECT_TRUE(node->hitTest(point)) << entry.alignment << " at " << point.x << "," << point.y;
        for (const POINT& point : entry.outside)
            EXPECT_FALSE(node->hitTest(point)) << entry.alignment << " at " << point.x << "," << point.y;
        // Removed and destroyed, so the next case starts with an empty root again.
        m_root->removeChild(node, true);
    }
}

TEST_F(NodeTest, HitTestsAndLocalCoordinatesFollowTranslationAndScaleOfTheParents)
{
    // The parent sits 40 pixels left of and 30 above the centre at scale 2; the child 10 right and 5 down of
    // it in the parent's units, so at (240 - 40 + 20, 268 - 30 + 10) = (220, 248), itself at scale 1.5:
    // 3 x 10 by 3 x 4 pixels from there, left-top aligned.
    ZanUINode* parent = addNode(m_root, -40, -30, 0, 0, 18);
    parent->setScale(2 * kFixedOne);
    ZanUINode* child = addNode(parent, 10, 5, 10, 4, 9);
    child->setScale(kFixedOne + kFixedHalf);
    // Called for the transforms alone: the child's depends on the parent's, and the visit updates
    // both.
    drawingOrder();
    EXPECT_TRUE(child->hitTest(POINT { 220, 248 }));
    EXPECT_TRUE(child->hitTest(POINT { 250, 260 }));
    EXPECT_FALSE(child->hitTest(POINT { 251, 260 }));
    EXPECT_FALSE(child->hitTest(POINT { 219, 248 }));
    // Local coordinates are window pixels from the left-top corner and are not divided by the
    // scale: 235 - 220 gives 15, not 5. Nor are they limited to the box, so a point to its left is
    // negative.
    EXPECT_EQ(child->toLocalX(235), 15);
    EXPECT_EQ(child->toLocalY(248), 0);
    EXPECT_EQ(child->toLocalX(200), -20);
}

TEST_F(NodeTest, AnchorIsTheWholePixelBelowANegativeTranslation)
{
    // At x = -0.5 the anchor is the pixel left of the centre: a left-aligned box starts at 239.
    auto* node = new ZanUINode(m_display);
    // Rounding down turns -0.5 into -1 and the anchor into 239. Cutting off the fraction would
    // give 0 and leave the box at 240, and the first hit below would fail.
    node->setPosition(-kFixedHalf, 0, 0);
    node->setSize(fixedFromInt(10), fixedFromInt(10));
    node->setAlignment(9);
    m_root->addChild(node);
    node->updateTransform();
    EXPECT_TRUE(node->hitTest(POINT { 239, 268 }));
    EXPECT_FALSE(node->hitTest(POINT { 238, 268 }));
    EXPECT_EQ(node->toLocalX(249), 10);
}

TEST_F(NodeTest, RotationTurnsChildrenAboutTheirParent)
{
    // A child 100 to the right of a parent turned by 90 degrees lies 100 below it (y grows downwards).
    ZanUINode* parent = addNode(m_root, 0, 0, 0, 0, 18);
    // The angle is in degrees, as a fixed-point number.
    parent->setRotation(fixedFromInt(90));
    ZanUINode* child = addNode(parent, 100, 0, 0, 0, 18);
    drawingOrder();
    const LONG* matrix = child->getWorldMatrix();
    // Elements 12 and 13 are the translation in x and y. The tolerance is two of the smallest
    // fixed-point steps, not two pixels, and leaves room for rounding in the rotation.
    EXPECT_NEAR(matrix[12], 0, 2);
    EXPECT_NEAR(matrix[13], fixedFromInt(100), 2);
    EXPECT_EQ(matrix[10], kFixedOne);
}

TEST_F(NodeTest, DrawingOrderFollowsLayersThenEarlierSiblingsOverLaterOnes)
{
    ZanUINodeSprite* first = addSprite(m_root, 4);
    ZanUINodeSprite* second = addSprite(m_root, 4);
    ZanUINodeSprite* overBoth = addSprite(m_root, 5);
    ZanUINodeSprite* topmost = addSprite(m_root, 20);
    ZanUINodeSprite* belowTopmost = addSprite(m_root, 12);
    // A drawable parent is drawn over its child on the same layer.
    ZanUINodeSprite* child = addSprite(first, 4);
    // Within a layer the order is as if each visited node were put at the head of the list: first,
    // then its child, then second, which reads back as second, child, first. Between layers the
    // order of adding has no say: topmost was added before belowTopmost and is still drawn after
    // it.
    std::vector<ZanUINode*> expected { second, child, first, overBoth, belowTopmost, topmost };
    EXPECT_EQ(drawingOrder(), expected);
}

TEST_F(NodeTest, HiddenNodeHidesItsWholeSubtreeAndChildrenAreNotVisited)
{
    ZanUINode* parent = addNode(m_root, 0, 0, 0, 0, 18);
    ZanUINodeSprite* sprite = addSprite(parent, 4);
    // This visit clears the dirty flags, so the one checked below can only come from the new
    // position.
    drawingOrder();
    sprite->setPosition(fixedFromInt(7), 0, 0);
    parent->clearFlags(ZanUINode::kFlagVisible, false);
    EXPECT_TRUE(drawingOrder().empty());
    // Not visited: its new position waits.
    EXPECT_TRUE(sprite->testFlags(ZanUINode::kFlagDirty));
    parent->setFlags(ZanUINode::kFlagVisible, false);
    EXPECT_EQ(drawingOrder(), std::vector<ZanUINode*> { sprite });
    EXPECT_FALSE(sprite->testFlags(ZanUINode::kFlagDirty));
}

TEST_F(NodeTest, SettersMarkDirtyAndAskForRedrawAsSpecified)
{
    ZanUINode* node = addNode(m_root, 1, 1, 1, 1, 18);
    ZanUINodeSprite* sprite = addSprite(m_root, 4);
    // Set to half beforehand so that the case with the same alpha really changes nothing.
    sprite->setAlpha(kFixedHalf);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool dirty;
        bool redraw;
    };
    // Scale, rotation and alpha are compared with the old value and do nothing if it is the same;
    // position and alignment are not compared. Size and layer are no part of the transform, so
    // they only ask for a redraw. The cases share their nodes, so each "same" case has to come
    // before the one that changes that value.
    const Case cases[] = {
        { "same scale", [&] { node->setScale(kFixedOne); }, false, false },
        { "same rotation", [&] { node->setRotation(0); }, false, false },
        { "new scale", [&] { node->setScale(2 * kFixedOne); }, true, true },
        { "same position", [&] { node->setPosition(fixedFromInt(1), fixedFromInt(1), 0); }, true, true },
        { "same alignment", [&] { node->setAlignment(18); }, true, true },
        { "size", [&] { node->setSize(kFixedOne, kFixedOne); }, false, true },
        { "layer", [&] { node->setLayer(7); }, false, true },
        { "same sprite alpha", [&] { sprite->setAlpha(kFixedHalf); }, false, false },
        { "sprite alpha", [&] { sprite->setAlpha(kFixedOne); }, false, true },
    };
    for (const Case& entry : cases) {
        // The visit clears the dirty flag and the next line the redraw flag, so what is seen
        // afterwards is this change's own doing.
        drawingOrder();
        setRedrawNeeded(false);
        entry.change();
        // Checked on the plain node for the sprite cases too, where it has to stay clear.
        EXPECT_EQ(node->testFlags(ZanUINode::kFlagDirty), entry.dirty) << entry.what;
        EXPECT_EQ(isRedrawNeeded(), entry.redraw) << entry.what;
    }
}

TEST_F(NodeTest, MarkingDirtyReachesTheWholeSubtree)
{
    ZanUINode* parent = addNode(m_root, 0, 0, 0, 0, 18);
    ZanUINode* grandchild = addNode(addNode(parent, 0, 0, 0, 0, 18), 0, 0, 0, 0, 18);
    drawingOrder();
    parent->setPosition(fixedFromInt(3), 0, 0);
    EXPECT_TRUE(grandchild->testFlags(ZanUINode::kFlagDirty));
    drawingOrder();
    // The window centre is not part of the world matrix, so the translation is 3 and not 243.
    EXPECT_EQ(grandchild->getWorldMatrix()[12], fixedFromInt(3));
}

TEST_F(NodeTest, ReleaseGoesDepthFirstAndRemoveWithoutDestroyHandsTheChildBack)
{
    // The log is local and TearDown runs after it is gone, so every recording node has to be
    // released within this test.
    std::vector<std::string> log;
    auto* parent = new RecordingNode(m_display, "parent", &log);
    auto* child = new RecordingNode(m_display, "child", &log);
    child->addChild(new RecordingNode(m_display, "grandchild", &log));
    parent->addChild(child);
    auto* kept = new RecordingNode(m_display, "kept", &log);
    parent->addChild(kept);
    m_root->addChild(parent);

    // Without destroying it, the parent gives the node up. It now belongs to the test, which
    // releases it below.
    parent->removeChild(kept, false);
    EXPECT_EQ(kept->getParent(), nullptr);
    parent->release();
    EXPECT_EQ(log, (std::vector<std::string> { "grandchild", "child", "parent" }));
    // The released node left its parent.
    EXPECT_EQ(m_root->getChildCount(), 0);
    kept->release();
    EXPECT_EQ(log.back(), "kept");
}

TEST_F(NodeTest, AddingANodeThatHasAParentMovesIt)
{
    ZanUINode* first = addNode(m_root, 0, 0, 0, 0, 18);
    ZanUINode* second = addNode(m_root, 0, 0, 0, 0, 18);
    ZanUINode* child = addNode(first, 0, 0, 0, 0, 18);
    second->addChild(child);
    // Adding it to the parent it already has must not enter it twice, so the count stays at 1.
    second->addChild(child);
    EXPECT_EQ(first->getChildCount(), 0);
    EXPECT_EQ(second->getChildCount(), 1);
    EXPECT_EQ(child->getParent(), second);
    // A loop is refused.
    child->addChild(m_root);
    child->addChild(child);
    // The root is the grandparent of the child here, so refusing it takes a look up the whole
    // chain of parents, not just at the nearest one. Otherwise the tree would contain itself and a
    // walk through it would not end.
    EXPECT_EQ(child->getChildCount(), 0);
    EXPECT_EQ(m_root->getParent(), nullptr);
}

TEST_F(NodeTest, ChildrenByIndexAndSwapsOnlyWithinRange)
{
    ZanUINode* a = addNode(m_root, 0, 0, 0, 0, 18);
    ZanUINode* b = addNode(m_root, 0, 0, 0, 0, 18);
    ZanUINode* c = addNode(m_root, 0, 0, 0, 0, 18);
    // One index is valid in each of these two calls, and still nothing moves: a swap takes place
    // only if both are in range.
    m_root->swapChildren(0, 5);
    m_root->swapChildren(-1, 0);
    EXPECT_EQ(m_root->getChild(0), a);
    m_root->swapChildren(0, 2);
    EXPECT_EQ(m_root->getChild(0), c);
    EXPECT_EQ(m_root->getChild(2), a);
    EXPECT_EQ(m_root->getChild(1), b);
    // An index past the end and a negative one both give null, so a caller can probe without
    // asking for the count first.
    EXPECT_EQ(m_root->getChild(3), nullptr);
    EXPECT_EQ(m_root->getChild(-1), nullptr);
}

TEST_F(NodeTest, InputFlagIsSetAndClearedForTheSubtree)
{
    ZanUINode* parent = addNode(m_root, 0, 0, 0, 0, 18);
    ZanUINode* child = addNode(parent, 0, 0, 0, 0, 18);
    // Only the parent is told; the child has to get the flag from this call.
    parent->enableInput();
    EXPECT_TRUE(child->isInputEnabled());
    parent->disableInput();
    EXPECT_FALSE(parent->isInputEnabled());
    EXPECT_FALSE(child->isInputEnabled());
}

// Holds a texture with a given content size and without GL, and releases it at the end of its
// scope.
class TextureOfSize {
public:
    TextureOfSize(UINT width, UINT height, LONG extentU, LONG extentV)
        : m_texture(new ZanUITexture(nullptr))
    {
        m_texture->setContent(width, height, extentU, extentV);
    }
    // This runs at the end of the test body, before TearDown releases the root with its sprites.
    // The tests therefore take the texture off each sprite first, so that none is left pointing to
    // it.
    ~TextureOfSize() { m_texture->release(); }
    ZanUITexture* get() const { return m_texture; }

private:
    ZanUITexture* m_texture;
};

TEST_F(NodeTest, SetTextureTakesTheTextureSizeWhenASideIsZero)
{
    // The content fills 37 of 64 columns and 20 of 32 rows of the texture.
    TextureOfSize texture(37, 20, fixedDivide(fixedFromInt(37), 64), fixedDivide(fixedFromInt(20), 32));
    struct Case {
        LONG width;
        LONG height;
        LONG expectedWidth;
        LONG expectedHeight;
    };
    // One side of zero is enough to replace both: 100 x 0 becomes 37 x 20, not 100 x 20. Only a
    // size with two sides is kept.
    const Case cases[] = { { 0, 0, 37, 20 }, { 100, 0, 37, 20 }, { 0, 9, 37, 20 }, { 100, 9, 100, 9 } };
    for (const Case& entry : cases) {
        ZanUINodeSprite* sprite = addSprite(m_root, 4);
        sprite->setSize(fixedFromInt(entry.width), fixedFromInt(entry.height));
        EXPECT_TRUE(sprite->setTexture(texture.get(), ZanUINodeSprite::kModulate));
        EXPECT_EQ(sprite->getWidth(), fixedFromInt(entry.expectedWidth)) << entry.width << "x" << entry.height;
        EXPECT_EQ(sprite->getHeight(), fixedFromInt(entry.expectedHeight)) << entry.width << "x" << entry.height;
        UINT width = 0;
        // A side that isn't wanted may be null. The width reported is that of the content, 37, not
        // the 64 of the whole texture.
        sprite->getTextureSize(&width, nullptr);
        EXPECT_EQ(width, 37u);
        // The texture is not the sprite's to release.
        sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
        EXPECT_EQ(sprite->getTexture(0), nullptr);
    }
}

TEST_F(NodeTest, TextureCoordinatesCoverTheContentAndFlipAtTheNextSetTexture)
{
    const LONG u = fixedDivide(fixedFromInt(37), 64);
    const LONG v = fixedDivide(fixedFromInt(20), 32);
    TextureOfSize texture(37, 20, u, v);
    struct Case {
        bool flipH;
        bool flipV;
        std::vector<LONG> coordinates; // top-left, top-right, bottom-right, bottom-left
    };
    const Case cases[] = {
        { false, false, { 0, 0, u, 0, u, v, 0, v } },
        { true, false, { u, 0, 0, 0, 0, v, u, v } },
        { false, true, { 0, v, u, v, u, 0, 0, 0 } },
        { true, true, { u, v, 0, v, 0, 0, u, 0 } },
    };
    for (const Case& entry : cases) {
        ZanUINodeSprite* sprite = addSprite(m_root, 4);
        // The flips go first because setTexture() works out the coordinates from them. A
        // horizontal flip swaps 0 and u, so the top-left corner gets (u, 0).
        sprite->setFlipH(entry.flipH);
        sprite->setFlipV(entry.flipV);
        sprite->setTexture(texture.get(), ZanUINodeSprite::kModulate);
        // Four corners with a u and a v each make eight values.
        std::vector<LONG> coordinates(sprite->getTexCoords(), sprite->getTexCoords() + 8);
        EXPECT_EQ(coordinates, entry.coordinates) << entry.flipH << entry.flipV;
        sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
    }
}

TEST_F(NodeTest, ReleasingASpriteReleasesItsLayersOnce)
{
    // The same texture in two layers; ASan would see a second release.
    auto* texture = new ZanUITexture(nullptr);
    auto* other = new ZanUITexture(nullptr);
    ZanUINodeSprite* sprite = addSprite(m_root, 4);
    // A null texture takes up no layer, so the next one added still becomes layer 0. The three
    // real ones fill layers 0 to 2, and layer 3 is empty.
    sprite->addLayer(nullptr, ZanUINodeSprite::kModulate);
    EXPECT_EQ(sprite->getTexture(0), nullptr);
    sprite->addLayer(texture, ZanUINodeSprite::kModulate);
    sprite->addLayer(other, ZanUINodeSprite::kModulate);
    sprite->addLayer(texture, ZanUINodeSprite::kModulate);
    EXPECT_EQ(sprite->getTexture(1), other);
    EXPECT_EQ(sprite->getTexture(3), nullptr);
    // Unlike with setTexture(), textures added as layers go with the sprite, so the test doesn't
    // release them itself. The sprite also leaves the root here, so TearDown doesn't meet it
    // again.
    sprite->release();
}

} // namespace
