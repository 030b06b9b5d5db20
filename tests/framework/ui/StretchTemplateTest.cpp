// Stretch templates on a real display (headless Mesa): the file grammar with LF and CR LF line ends, the share of
// the repeating segments, pieces cut from images the tests make (transparent, opaque, translucent, padded,
// repeated), a composite drawn without seams, and template references through the factory and its cache.
#include "framework/ui/StretchTemplate.h"

#include "GlTestDisplay.h"
#include "TestImages.h"
#include "framework/ui/StretchTemplateStore.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIComponentFactory.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using velmora::test::GlTestDisplay;
using velmora::test::pngOf;
using velmora::test::Rgb;

// Colours are 0xAARRGGBB with full alpha; the image callbacks return them to fill the generated
// PNG files.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Runs on a real GL display and adds a store built on it, plus helpers that write template files
// and images into the device's res folder.
class StretchTemplateTest : public GlTestDisplay {
protected:
    void SetUp() override
    {
        // The base creates the display first, because the store is constructed with it.
        GlTestDisplay::SetUp();
        m_store = new StretchTemplateStore(m_display);
    }
    void TearDown() override
    {
        // The store goes before the base tears down the display it was built on.
        delete m_store;
        GlTestDisplay::TearDown();
    }

    // A template file on the device; its lines joined with the line end.
    std::wstring templateFile(const std::vector<std::string>& lines, const std::string& lineEnd = "\n")
    {
        std::string text;
        // The last line gets its line end too, so the case of a file without a final line feed has
        // to write its text directly.
        for (const std::string& line : lines)
            text += line + lineEnd;
        // Each call writes the same path, so a template file must be loaded before the next one is
        // made.
        m_device.write("res/StretchTemplates.txt", text);
        return L"\\res\\StretchTemplates.txt";
    }
    void image(const std::string& name, unsigned width, unsigned height,
        const std::function<std::uint32_t(unsigned, unsigned)>& colour)
    {
        // The callback gets x and y of a pixel. The image lands in res, which the tests pass to
        // load as the resource folder \res.
        m_device.write("res/" + name, pngOf(width, height, colour));
    }
    // The tiles of a render as (x, width) of the first row and (y, height) of the first column.
    static std::vector<std::pair<LONG, LONG>> columnsOf(const ZanUITexture* composite, int columnCount)
    {
        // Tiles are stored row by row, so indexes 0 to columnCount - 1 are the first row. Only the
        // x and width pairs are collected.
        std::vector<std::pair<LONG, LONG>> columns;
        for (int column = 0; column < columnCount; ++column)
            columns.emplace_back(composite->getTile(column)->x, composite->getTile(column)->width);
        return columns;
    }

    StretchTemplateStore* m_store = nullptr;
};

TEST_F(StretchTemplateTest, FileGrammarWithEitherLineEnd)
{
    for (const std::string lineEnd : { "\n", "\r\n" }) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR LF");
        // A new store for each pass: the count starts at zero, and the names of the first pass
        // cannot clash as duplicates in the second.
        StretchTemplateStore store(m_display);
        // A template line is name:image|columns|rows, each segment being size:no or size:repeat.
        // The comment line and the short line "ab" are passed over without failing the load, which
        // leaves two templates.
        std::wstring file = templateFile({ "; a comment|with|fields", "ab", "bar:bar.png|10:no,1:repeat,10:no|30:no",
                                             "box:sub\\box.png|4:no|2:no,3:repeat" },
            lineEnd);
        EXPECT_EQ(store.load(file, L"\\res"), S_OK);
        ASSERT_EQ(store.getCount(), 2u);
        StretchTemplate* bar = store.find(L"bar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getImagePath(), L"\\res\\bar.png");
        // The total adds up all segments, 10 + 1 + 10 = 21; the fixed width leaves out the
        // repeating one, 10 + 10 = 20.
        EXPECT_EQ(bar->getTotalWidth(), 21);
        EXPECT_EQ(bar->getFixedWidth(), 20);
        EXPECT_EQ(bar->getTotalHeight(), 30);
        EXPECT_EQ(bar->getFixedHeight(), 30);
        StretchTemplate* box = store.find(L"box");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getImagePath(), L"\\res\\sub\\box.png");
        // The rows 2:no,3:repeat give 2 + 3 = 5 in total, of which 2 are fixed.
        EXPECT_EQ(box->getTotalHeight(), 5);
        EXPECT_EQ(box->getFixedHeight(), 2);
    }
    // Without a resource folder the image name is the path; the last line needs no line feed.
    m_device.write("res/StretchTemplates.txt", "bar:bar.png|1:no|1:no");
    StretchTemplateStore store(m_display);
    EXPECT_EQ(store.load(L"\\res\\StretchTemplates.txt", L""), S_OK);
    ASSERT_NE(store.find(L"bar"), nullptr);
    EXPECT_EQ(store.find(L"bar")->getImagePath(), L"bar.png");
}

TEST_F(StretchTemplateTest, FirstBadLineEndsTheFile)
{
    struct Case {
        const char* line;
    };
    // The rules broken, in order: too many fields, too few, no colon after the name, an empty
    // name, a size of zero, an unknown kind, an empty segment list, a size with a letter in it, a
    // segment without a kind, a trailing comma, and a size beyond 32 bits.
    const Case cases[] = {
        { "four:a.png|1:no|1:no|1:no" }, { "two:a.png|1:no" }, { "noimage|1:no|1:no" }, { ":a.png|1:no|1:no" },
        { "zero:a.png|0:no|1:no" }, { "kind:a.png|1:yes|1:no" }, { "empty:a.png||1:no" }, { "number:a.png|1x:no|1:no" },
        { "missing:a.png|1|1:no" }, { "trailing:a.png|1:no,|1:no" }, { "huge:a.png|99999999999:no|1:no" },
        { "first:a.png|1:no|1:no" }, // a duplicate of the line before the bad one
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.line);
        StretchTemplateStore store(m_display);
        // The bad line stands between two good ones: the one before it has to stay loaded although
        // load returns E_FAIL, and the one after it must not be reached.
        std::wstring file = templateFile({ "first:a.png|1:no|1:no", testCase.line, "later:a.png|1:no|1:no" });
        EXPECT_EQ(store.load(file, L"\\res"), E_FAIL);
        EXPECT_NE(store.find(L"first"), nullptr);
        EXPECT_EQ(store.find(L"later"), nullptr);
        EXPECT_EQ(store.getCount(), 1u);
    }
    // A missing file loads nothing and is no failure.
    StretchTemplateStore store(m_display);
    EXPECT_EQ(store.load(L"\\res\\none.txt", L"\\res"), S_OK);
    EXPECT_EQ(store.getCount(), 0u);
    ZanUITexture* texture = nullptr;
    // The store is empty, so the name is unknown and render fails.
    EXPECT_EQ(store.render(L"first", 1, 1, &texture), E_FAIL);
}

TEST_F(StretchTemplateTest, RepeatingSegmentsShareTheExtraSpace)
{
    using Segments = std::vector<StretchTemplate::Segment>;
    // When fits is false the sizes are not compared, so those cases leave them empty.
    struct Case {
        Segments segments;
        LONG requested;
        bool fits;
        std::vector<LONG> sizes;
    };
    const Segments bar = { { 10, false }, { 1, true }, { 10, false } };
    const Segments twoRepeats = { { 10, false }, { 1, true }, { 10, false }, { 2, true } };
    // The space beyond the fixed segments is shared in proportion to the repeating segments' own
    // sizes. For bar, 100 - 20 leaves 80 for the middle. Exactly 20 fits with a middle of 0, while
    // 19 is less than the fixed part. Without a repeating segment only the exact size fits. Three
    // equal shares of 1000 are 333 each, and the pixel left over goes to the first.
    const Case cases[] = {
        { bar, 100, true, { 10, 80, 10 } },
        { bar, 20, true, { 10, 0, 10 } },
        { bar, 19, false, {} },
        { bar, 21, true, { 10, 1, 10 } },
        // 10 x 1 / 3 = 3 and 10 x 2 / 3 = 6 add up to 29: the first repeating segment gets the last pixel.
        { twoRepeats, 30, true, { 10, 4, 10, 6 } },
        { twoRepeats, 20, true, { 10, 0, 10, 0 } },
        { { { 30, false } }, 30, true, { 30 } },
        { { { 30, false } }, 31, false, {} },
        { { { 1, true }, { 1, true }, { 1, true } }, 1000, true, { 334, 333, 333 } },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.requested);
        std::vector<LONG> sizes;
        ASSERT_EQ(StretchTemplate::distribute(testCase.segments, testCase.requested, &sizes), testCase.fits);
        if (testCase.fits) {
            EXPECT_EQ(sizes, testCase.sizes);
        }
    }
}

TEST_F(StretchTemplateTest, RendersTileTablesForTheRequestedSize)
{
    // The image is 21 x 30, the sum of the template's segments in each direction; an image of
    // another size makes render fail.
    image("bar.png", 21, 30, [](unsigned x, unsigned) { return x < 10 ? kRed : x < 11 ? kGreen : kBlue; });
    ASSERT_EQ(m_store->load(templateFile({ "bar:bar.png|10:no,1:repeat,10:no|30:no" }), L"\\res"), S_OK);
    ZanUITexture* composite = nullptr;
    ASSERT_EQ(m_store->render(L"bar", 100, 30, &composite), S_OK);
    EXPECT_EQ(composite->getWidth(), 100u);
    EXPECT_EQ(composite->getHeight(), 30u);
    // Three columns by one row.
    ASSERT_EQ(composite->getTileCount(), 3);
    // The middle tile takes 100 - 20 = 80 pixels from x = 10, so the right end starts at 90.
    EXPECT_EQ(columnsOf(composite, 3), (std::vector<std::pair<LONG, LONG>> { { 0, 10 }, { 10, 80 }, { 90, 10 } }));
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(composite->getTile(column)->y, 0);
        EXPECT_EQ(composite->getTile(column)->height, 30);
    }
    // A second size shares the pieces.
    ZanUITexture* narrow = nullptr;
    ASSERT_EQ(m_store->render(L"bar", 20, 30, &narrow), S_OK);
    // At the smallest width the repeating tile shrinks to nothing but stays in the table, so tile
    // indexes do not depend on the size.
    EXPECT_EQ(narrow->getTile(1)->width, 0);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(narrow->getTile(column)->texture, composite->getTile(column)->texture);

    // The refusals are a height of 31 for rows that are fixed at 30, a width below the fixed 20,
    // and an unknown name. The pointer starts as null and must still be null after all three.
    ZanUITexture* refused = nullptr;
    EXPECT_EQ(m_store->render(L"bar", 100, 31, &refused), E_FAIL);
    EXPECT_EQ(m_store->render(L"bar", 19, 30, &refused), E_FAIL);
    EXPECT_EQ(m_store->render(L"nothing", 100, 30, &refused), E_FAIL);
    EXPECT_EQ(refused, nullptr);
    // The caller holds a reference to each composite that render returned and gives it back while
    // the store still exists.
    composite->release();
    narrow->release();
}

TEST_F(StretchTemplateTest, ImageOfTheWrongSizeFailsOnceAndForAll)
{
    // One pixel too wide: the segments add up to 21.
    image("wide.png", 22, 30, [](unsigned, unsigned) { return kRed; });
    // Loading succeeds although gone.png does not exist and wide.png has the wrong size, because
    // images are first looked at by render.
    ASSERT_EQ(m_store->load(
                  templateFile({ "wide:wide.png|10:no,1:repeat,10:no|30:no", "gone:gone.png|4:no|4:no" }), L"\\res"),
        S_OK);
    ZanUITexture* texture = nullptr;
    EXPECT_EQ(m_store->render(L"wide", 100, 30, &texture), E_FAIL);
    // Mended now, but the image is not read again.
    image("wide.png", 21, 30, [](unsigned, unsigned) { return kRed; });
    EXPECT_EQ(m_store->render(L"wide", 100, 30, &texture), E_FAIL);
    EXPECT_EQ(texture, nullptr);
    // A missing image fails, and so does a damaged one.
    EXPECT_NE(m_store->render(L"gone", 4, 4, &texture), S_OK);
    // Forty bytes hold the PNG signature and the IHDR chunk, 33 bytes together, and end inside the
    // header of the next chunk: the size can be read but there are no pixels.
    m_device.write("res/broken.png", pngOf(4, 4, [](unsigned, unsigned) { return kRed; }).substr(0, 40));
    StretchTemplateStore store(m_display);
    ASSERT_EQ(store.load(templateFile({ "broken:broken.png|4:no|4:no" }), L"\\res"), S_OK);
    EXPECT_NE(store.render(L"broken", 4, 4, &texture), S_OK);
}

TEST_F(StretchTemplateTest, PiecesArePaddedRepeatedAndLeftOutWhenTransparent)
{
    // Columns 3 (fixed), 2 (repeating), 3 (fixed); rows 3 (fixed), 3 (fixed). Top row: opaque, translucent,
    // nearly opaque; bottom row: transparent, opaque, transparent.
    image("cells.png", 8, 6, [](unsigned x, unsigned y) -> std::uint32_t {
        // The two repeating columns, x = 3 and x = 4, have different colours in both rows. Alpha
        // 0x80 has to give a piece with an alpha texture, while 0xE0 still counts as opaque and
        // gets none.
        if (y < 3) {
            if (x < 3) return kRed;
            if (x < 5) return x == 3 ? 0x8000FF00 : 0x8000FF80;
            return 0xE00000FF;
        }
        // Alpha here is 4, not 0: a cell this faint still counts as transparent and gets no piece.
        if (x < 3 || x >= 5) return 0x04FFFFFF;
        return x == 3 ? kWhite : kBlue;
    });
    ASSERT_EQ(m_store->load(templateFile({ "cells:cells.png|3:no,2:repeat,3:no|3:no,3:no" }), L"\\res"), S_OK);
    ZanUITexture* composite = nullptr;
    ASSERT_EQ(m_store->render(L"cells", 20, 6, &composite), S_OK);
    frame();
    StretchTemplate* cells = m_store->find(L"cells");
    ZanUITexture* opaque = cells->getPiece(0, 0);
    ZanUITexture* translucent = cells->getPiece(0, 1);
    ZanUITexture* nearlyOpaque = cells->getPiece(0, 2);
    ZanUITexture* repeated = cells->getPiece(1, 1);
    ASSERT_TRUE(opaque && translucent && nearlyOpaque && repeated);
    EXPECT_EQ(cells->getPiece(1, 0), nullptr);
    EXPECT_EQ(cells->getPiece(1, 2), nullptr);
    // Tile 3 is row 1, column 0 in a table three columns wide. The tile of a transparent cell
    // stays in the table, only without a texture.
    EXPECT_EQ(composite->getTile(3)->texture, nullptr);
    // A fixed cell keeps its size inside an 8 x 8 texture; a repeating one fills its texture's width.
    EXPECT_EQ(opaque->getWidth(), 3u);
    EXPECT_EQ(opaque->getHeight(), 3u);
    // Extents are 16.16 fixed point, where 0x10000 is the whole texture: 3 of 8 texels is 24576.
    EXPECT_EQ(opaque->getExtentU(), 3 * 0x10000 / 8);
    // The 2-pixel cell is laid side by side four times to fill 8 texels, so its extent is the full
    // width.
    EXPECT_EQ(repeated->getWidth(), 8u);
    EXPECT_EQ(repeated->getExtentU(), 0x10000);
    EXPECT_NE(opaque->getColourName(), 0u);
    EXPECT_EQ(opaque->getAlphaName(), 0u);
    EXPECT_NE(translucent->getAlphaName(), 0u);
    EXPECT_EQ(nearlyOpaque->getAlphaName(), 0u);
    composite->release();
}

TEST_F(StretchTemplateTest, CompositeIsDrawnWithoutSeams)
{
    // A 2-pixel repeating pattern of red and green between a white and a blue end.
    image("pattern.png", 10, 4, [](unsigned x, unsigned) -> std::uint32_t {
        if (x < 4) return kWhite;
        if (x < 6) return x == 4 ? kRed : kGreen;
        return kBlue;
    });
    // Rows of 4, 1 and 4 pixels; the single red one is the part that repeats.
    image("rows.png", 4, 9, [](unsigned, unsigned y) { return y < 4 ? kWhite : y < 5 ? kRed : kBlue; });
    ASSERT_EQ(m_store->load(templateFile({ "pattern:pattern.png|4:no,2:repeat,4:no|4:repeat",
                                "rows:rows.png|4:no|4:no,1:repeat,4:no" }),
                  L"\\res"),
        S_OK);
    ZanUITexture* pattern = nullptr;
    ZanUITexture* rows = nullptr;
    // The repeating column gets 14 pixels: its 8-pixel piece shows the pattern 4 times, then its edge pixel.
    ASSERT_EQ(m_store->render(L"pattern", 22, 20, &pattern), S_OK);
    // 60 - 8 leaves 52 pixels for the red row, y = 4 to 55.
    ASSERT_EQ(m_store->render(L"rows", 4, 60, &rows), S_OK);
    // A black sprite over the whole display lies behind the composites, so a gap between tiles or
    // a tile drawn too large shows against it.
    addSprite(0, 0, width(), height(), Rgb { 0, 0, 0 }, 255, 0);
    // The sprite has the composite's own size, so one texture pixel falls on one screen pixel, and
    // modulating with white leaves the colours unchanged.
    addSprite(50, 50, 22, 20, Rgb { 255, 255, 255 })->setTexture(pattern, ZanUINodeSprite::kModulate);
    addSprite(100, 50, 4, 60, Rgb { 255, 255, 255 })->setTexture(rows, ZanUINodeSprite::kModulate);
    frame();
    const Rgb white { 255, 255, 255 };
    const Rgb red { 255, 0, 0 };
    const Rgb green { 0, 255, 0 };
    const Rgb blue { 0, 0, 255 };
    for (LONG y = 50; y < 70; ++y) {
        for (LONG x = 0; x < 22; ++x) {
            // The repeating column covers x = 4 to 17. Its 8-pixel piece fills 4 to 11, red on
            // even and green on odd x; the six pixels from 12 to 17 repeat the piece's last
            // column, which is green.
            Rgb expected = x < 4 ? white : x < 12 ? (x % 2 == 0 ? red : green) : x < 18 ? green : blue;
            Rgb actual = pixel(50 + x, y);
            ASSERT_TRUE(velmora::test::near(actual, expected, 40)) << "pattern at " << x << "," << y;
        }
    }
    for (LONG y = 0; y < 60; ++y) {
        Rgb expected = y < 4 ? white : y < 56 ? red : blue;
        Rgb actual = pixel(101, 50 + y);
        ASSERT_TRUE(velmora::test::near(actual, expected, 40)) << "rows at " << y;
    }
    // These points lie just outside the composites: left of x = 50, at 50 + 22 = 72, and below the
    // rows at 50 + 60 = 110. They must still show the black background.
    EXPECT_TRUE(velmora::test::near(pixel(49, 60), Rgb {}, 20));
    EXPECT_TRUE(velmora::test::near(pixel(72, 60), Rgb {}, 20));
    EXPECT_TRUE(velmora::test::near(pixel(101, 110), Rgb {}, 20));
}

TEST_F(StretchTemplateTest, ReferencesThroughTheFactoryAreCachedBySize)
{
    image("bar.png", 21, 30, [](unsigned x, unsigned) { return x < 10 ? kRed : x < 11 ? kGreen : kBlue; });
    ASSERT_EQ(m_store->load(templateFile({ "bar:bar.png|10:no,1:repeat,10:no|30:no" }), L"\\res"), S_OK);
    ZanUIComponentFactory* factory = nullptr;
    // The factory gets the fixture's store, through which it resolves references of the form
    // <name>(width,height).
    ASSERT_EQ(ZanUIComponentFactory::create(&factory, m_display, nullptr, nullptr, nullptr, nullptr, m_store), S_OK);
    ZanUITexture* first = nullptr;
    ZanUITexture* again = nullptr;
    ASSERT_EQ(factory->loadTexture(L"<bar>(100,30)", 0, &first, false, 0, 0, 0), S_OK);
    ASSERT_EQ(factory->loadTexture(L"<bar>(100,30)", 0, &again, false, 0, 0, 0), S_OK);
    // The second load returns the same texture and raises the cache count for this reference to 2.
    EXPECT_EQ(first, again);
    EXPECT_EQ(TextureCache::getInstance()->getCount(L"<bar>(100,30)", 0), 2u);
    // The reference text serves both as the cache key and as the composite's image name.
    EXPECT_EQ(first->getImageName(), L"<bar>(100,30)");
    ASSERT_EQ(first->getTileCount(), 3);
    EXPECT_EQ(columnsOf(first, 3), (std::vector<std::pair<LONG, LONG>> { { 0, 10 }, { 10, 80 }, { 90, 10 } }));

    // Malformed references, then an unknown template and a height the fixed row cannot take. Each
    // has to fail, leave the pointer null and put no entry in the cache.
    for (const wchar_t* bad : { L"<bar>", L"<bar(100,30)", L"<bar>(100,30", L"<bar>(100 30)", L"<bar>(100,30)x",
             L"<bar>(-1,30)", L"<bar>(,30)", L"<nothing>(100,30)", L"<bar>(100,31)" }) {
        // The path converts the wide string to a narrow one for the trace message.
        SCOPED_TRACE(std::filesystem::path(bad).string());
        ZanUITexture* texture = nullptr;
        EXPECT_EQ(factory->loadTexture(bad, 0, &texture, false, 0, 0, 0), E_FAIL);
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(TextureCache::getInstance()->getCount(bad, 0), 0u);
    }
    // Two loads need two releases, even though both pointers are the same; only then does the
    // count return to 0.
    TextureCache::getInstance()->release(first);
    TextureCache::getInstance()->release(again);
    EXPECT_EQ(TextureCache::getInstance()->getCount(L"<bar>(100,30)", 0), 0u);
    // The factory was created with the store and the display, so it is destroyed before TearDown
    // removes them.
    factory->destroy();
}

} // namespace
