// The markup text component on a headless GL context with the pinned face, checked by properties of its runs and
// of the pixels it draws: line breaks, run extents, the box of the alpha bits, the tinted colours.
#include "GlTestDisplay.h"
#include "TestClock.h"

#include "framework/base/BackgroundMgr.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/ui/ZanUITexture.h"
#include "framework/widgets/UIComponentText.h"

#include <chrono>
#include <set>
#include <thread>

namespace velmora::test {
namespace {

// One pixel in the 16.16 fixed point of node sizes and font heights. Runs and bitmaps count whole
// pixels, so the tests multiply by it to compare the two: a run 75 wide matches a node width of 75
// * 65536.
constexpr LONG kOne = 0x10000;

// The 5-5-5-1 pixel a colour is tinted to, with the alpha bit.
WORD tinted(int red, int green, int blue)
{
    // Each 8-bit channel is scaled to 0..31 with the fraction dropped, then placed at bit 11, 6 or
    // 1; bit 0 is the alpha. Full red gives 31 << 11 | 1 = 0xF801, white gives 0xFFFF, and black
    // gives 1, so a black text pixel still differs from an empty one.
    return static_cast<WORD>((red * 31 / 255) << 11 | (green * 31 / 255) << 6 | (blue * 31 / 255) << 1 | 1);
}

// Half-open: right and bottom lie one past the last pixel, so right - left is the width. empty()
// looks at the width alone, which is enough because alphaBox moves all four edges together.
struct Box {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    bool empty() const { return right <= left; }
};

// Builds text components on the display's root and releases them at the end. Tests set a text and
// then read the layout through getRuns, the bitmap through pixels or alphaBox, or the sprite after
// a frame. Layout and bitmap can be read without a frame because make turns background rendering
// off.
class TextTest : public GlTestDisplay {
protected:
    void SetUp() override
    {
        // The display has to exist first, since make passes m_display to the component and adds it
        // to its root.
        GlTestDisplay::SetUp();
        m_text = make(300, 100);
    }
    void TearDown() override
    {
        // The components go before the display they were built on. A test that releases one itself
        // must also take it out of m_made, or it would be released twice here. The job manager is
        // static state of UIComponentText, so it is cleared to keep one test's manager out of the
        // next.
        for (UIComponentText* text : m_made) text->release();
        UIComponentText::setJobManagerForTest({});
        GlTestDisplay::TearDown();
    }

    // A component that draws at once and keeps its pixels, on the root.
    UIComponentText* make(LONG width, LONG height)
    {
        // The reference from new belongs to m_made and is given back in TearDown; callers just
        // borrow the pointer.
        auto* text = new UIComponentText(m_display);
        text->setBackgroundRendering(false);
        text->keepRenderedPixels(true);
        // With left and top alignment the node's position is its top-left corner, which the
        // on-screen test relies on to turn bitmap coordinates into window pixels.
        text->setAlignment(ZanUINode::kAlignLeft | ZanUINode::kAlignTop);
        text->setSize(width * kOne, height * kOne);
        m_display->getRoot()->addChild(text);
        m_made.push_back(text);
        return text;
    }

    // Row by row, one WORD a pixel, so pixel (x, y) is at y * width + x with the width returned
    // here, not the width of the node.
    std::vector<WORD> pixels(UIComponentText* text, UINT* width, UINT* height)
    {
        return text->getRenderedPixels(width, height);
    }

    // The box of pixels whose alpha bit is set.
    Box alphaBox(UIComponentText* text)
    {
        UINT width = 0;
        UINT height = 0;
        std::vector<WORD> drawn = text->getRenderedPixels(&width, &height);
        // Starts inside out, left and top at the far edges and right and bottom at 0, so the first
        // set pixel fixes all four. A lone pixel at (4, 2) gives 4, 2, 5, 3. With no set pixel, or
        // a bitmap of no size, right stays at or below left and the box is empty.
        Box box { LONG(width), LONG(height), 0, 0 };
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x)
                if (drawn[y * width + x] & 1) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }

    // Runs on one line share their y, so the set's size is the number of lines that have a run,
    // and its last element is the top of the lowest such line.
    static std::set<LONG> lineTops(const std::vector<TextRun>& runs)
    {
        std::set<LONG> tops;
        for (const TextRun& run : runs) tops.insert(run.y);
        return tops;
    }

    // A run's start and count index the source text, tags included. Joining the pieces therefore
    // yields what is shown, without tags, line breaks or characters dropped at a wrap.
    static std::wstring drawnText(const std::wstring& text, const std::vector<TextRun>& runs)
    {
        std::wstring drawn;
        for (const TextRun& run : runs) drawn += text.substr(run.start, run.count);
        return drawn;
    }

    UIComponentText* m_text = nullptr;
    std::vector<UIComponentText*> m_made;
};

// Two ways to show nothing: no characters, and characters with a font of height 0. Neither counts
// as truncated, though in the second case the text is still "Hello".
TEST_F(TextTest, EmptyTextAndZeroFontShowNothing)
{
    m_text->setText(L"", false);
    frame();
    EXPECT_TRUE(m_text->getRuns().empty());
    EXPECT_FALSE(m_text->isTruncated());
    EXPECT_FALSE(m_text->getSprite()->testFlags(ZanUINode::kFlagVisible));

    m_text->setText(L"Hello", false);
    frame();
    EXPECT_TRUE(m_text->getSprite()->testFlags(ZanUINode::kFlagVisible));
    EXPECT_NE(m_text->getSprite()->getTexture(0), nullptr);
    // Height 0 after a text has been drawn must also drop the texture, not merely hide the sprite.
    m_text->setFont(0, L"", false, false, false, false);
    frame();
    EXPECT_TRUE(m_text->getRuns().empty());
    EXPECT_FALSE(m_text->isTruncated());
    EXPECT_FALSE(m_text->getSprite()->testFlags(ZanUINode::kFlagVisible));
    EXPECT_EQ(m_text->getSprite()->getTexture(0), nullptr);
}

TEST_F(TextTest, BoldTagInTheMiddleOfALineGivesThreeRuns)
{
    m_text->setMarkupEnabled(true);
    const std::wstring text = L"one <b>two</b> three";
    m_text->setText(text, false);
    auto runs = m_text->getRuns();
    // The runs start at 0, 7 and 14 in the source: "one " takes four characters, "two" follows the
    // three of the opening tag, and " three" follows the four of the closing one.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(lineTops(runs).size(), 1u);
    EXPECT_EQ(runs[0].style.font.lfWeight, FW_NORMAL);
    EXPECT_EQ(runs[1].style.font.lfWeight, FW_BOLD);
    EXPECT_EQ(runs[2].style.font.lfWeight, FW_NORMAL);
    EXPECT_EQ(drawnText(text, runs), L"one two three");
    // Runs on a line abut: each x is the previous run's right edge, so the wider bold glyphs push
    // the rest along.
    EXPECT_EQ(runs[1].x, runs[0].x + runs[0].width);
    EXPECT_EQ(runs[2].x, runs[1].x + runs[1].width);
    EXPECT_FALSE(m_text->isTruncated());
}

TEST_F(TextTest, ItalicStrikeOutAndUnmatchedOrUnknownTags)
{
    m_text->setMarkupEnabled(true);
    // The drawn member is what the runs should spell out; truncated tells whether the markup
    // stopped the text early.
    struct Case {
        std::wstring text;
        std::wstring drawn;
        bool truncated;
    } cases[] = {
        { L"</x>plain", L"plain", false }, // a closing tag with nothing saved changes nothing
        { L"before<u>after</u>", L"before", true }, // an unknown tag ends the text
        { L"all of it<", L"all of it", true }, // a '<' at the end
        { L"open <font color=\"#12", L"open ", true }, // a tag without its '>'
        { L"<i>slanted</i> <del>struck</del>", L"slanted struck", false },
        { L"<b>bold at the end</b>", L"bold at the end", false }, // ends in a tag: not truncated
    };
    for (const Case& c : cases) {
        m_text->setText(c.text, false);
        auto runs = m_text->getRuns();
        // The message narrows the wide text character by character, which reads correctly because
        // these cases are plain ASCII.
        EXPECT_EQ(drawnText(c.text, runs), c.drawn) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(m_text->isTruncated(), c.truncated) << std::string(c.text.begin(), c.text.end());
        // The weight is judged for the whole case by whether it opens with a bold tag. A new case
        // that mixes bold and normal text would need its own check.
        for (const TextRun& run : runs) EXPECT_EQ(run.style.font.lfWeight, c.text.find(L"<b>") == 0 ? FW_BOLD : FW_NORMAL);
    }
    // Set again because the loop ended on the bold case.
    m_text->setText(L"<i>slanted</i> <del>struck</del>", false);
    auto runs = m_text->getRuns();
    // The blank between the two tag pairs is a run of its own in the plain style.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].style.font.lfItalic, 1);
    EXPECT_EQ(runs[1].style.font.lfItalic, 0);
    EXPECT_EQ(runs[2].style.font.lfStrikeOut, 1);
}

TEST_F(TextTest, EachLineBreakFormGivesExactlyOneBreak)
{
    struct Case {
        std::wstring text;
        bool markup;
        // Counted with blank lines: "ab\n\ncd" is three. With markup off the br tag is ordinary
        // text, so that case stays on one line.
        size_t lines;
    } cases[] = {
        { L"ab\r\ncd", false, 2 },
        { L"ab\ncd", false, 2 },
        { L"ab\rcd", false, 2 },
        { L"ab\r\ncd", true, 2 },
        { L"ab\ncd", true, 2 },
        { L"ab\rcd", true, 2 },
        { L"ab<br>cd", true, 2 },
        { L"ab<br/>cd", true, 2 },
        { L"ab<br>cd", false, 1 },
        { L"ab\n\ncd", false, 3 },
    };
    m_text->setLineMode(UIComponentText::kLineFill, 0);
    for (const Case& c : cases) {
        m_text->setMarkupEnabled(c.markup);
        m_text->setText(c.text, false);
        auto runs = m_text->getRuns();
        auto tops = lineTops(runs);
        std::string label(c.text.begin(), c.text.end());
        ASSERT_FALSE(runs.empty()) << label;
        // A blank line has no run: the last line's top tells the count.
        EXPECT_EQ(static_cast<size_t>(*tops.rbegin() / 30 + 1), c.lines) << label;
        // Both ends sit at the left edge, so the break characters themselves take up no width on
        // the new line.
        EXPECT_EQ(runs.front().x, 0) << label;
        EXPECT_EQ(runs.back().x, 0) << label;
    }
}

TEST_F(TextTest, FontColourTagsAndTheirTintedPixels)
{
    m_text->setMarkupEnabled(true);
    // setColour takes red in the high byte, so this is blue. A run's style holds a COLORREF with
    // red in the low byte, hence the comparison with RGB(0, 0, 255) below.
    m_text->setColour(0x0000FF);
    const std::wstring text = L"<font color=\"#FF0000\">red</font> blue";
    m_text->setText(text, false);
    auto runs = m_text->getRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].style.colour, RGB(255, 0, 0));
    EXPECT_EQ(runs[1].style.colour, RGB(0, 0, 255));

    // Every pixel with the alpha bit is tinted with the colour of the run it lies in.
    UINT width = 0;
    UINT height = 0;
    auto drawn = pixels(m_text, &width, &height);
    ASSERT_GT(width, 0u);
    int red = 0;
    int blue = 0;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            WORD p = drawn[y * width + x];
            if ((p & 1) == 0) {
                EXPECT_EQ(p & 1, 0);
                continue;
            }
            // Run and bitmap coordinates agree here because the text is one line starting at x 0,
            // so the right edge of the first run divides the two colours.
            bool inRed = LONG(x) < runs[0].x + runs[0].width;
            // Equality without a tolerance works because the alpha is a single bit: a pixel is
            // either fully tinted or absent, with no blended edge shades.
            EXPECT_EQ(p, inRed ? tinted(255, 0, 0) : tinted(0, 0, 255)) << x << "," << y;
            (inRed ? red : blue)++;
        }
    // Without these counts an empty bitmap would pass the loop above with nothing compared.
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);

    // A colour inside a bold pair, closed first, leaves the text after it bold and in the earlier colour.
    const std::wstring nested = L"<b>x<font color=\"#00FF00\">g</font>y</b>z";
    m_text->setText(nested, false);
    runs = m_text->getRuns();
    // The runs are x, g, y and z. Each closing tag brings back the style saved by its opening tag,
    // so the font tag's end restores the blue but not the weight.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[1].style.colour, RGB(0, 255, 0));
    EXPECT_EQ(runs[2].style.colour, RGB(0, 0, 255));
    EXPECT_EQ(runs[2].style.font.lfWeight, FW_BOLD);
    EXPECT_EQ(runs[3].style.font.lfWeight, FW_NORMAL);
    // A malformed colour only saves the style.
    m_text->setText(L"<font color=\"#GG0000\">a</font>", false);
    runs = m_text->getRuns();
    // The character is still drawn, in the blue set at the start of the test.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].style.colour, RGB(0, 0, 255));
}

TEST_F(TextTest, TheDrawnTextOnScreenHasTheTextColour)
{
    // The screen's origin is its centre, so half the window is taken off to put the component's
    // corner at window pixel (10, 10).
    m_text->setPosition(fixedFromInt(-width() / 2 + 10), fixedFromInt(-height() / 2 + 10), 0);
    m_text->setColour(0xFF0000);
    // Full blocks fill their cells, so the middle of the alpha box falls on ink; with letters it
    // could fall into a gap.
    m_text->setText(L"\x2588\x2588\x2588\x2588", false);
    frame();
    frame();
    Box box = alphaBox(m_text);
    ASSERT_FALSE(box.empty());
    // The middle of the full blocks, on a black screen.
    Rgb middle = pixel(10 + (box.left + box.right) / 2, 10 + (box.top + box.bottom) / 2);
    EXPECT_TRUE(near(middle, Rgb { 255, 0, 0 }, 24)) << describe(middle);
    // The last pixel of the 300 by 100 component, well beyond the four glyphs: the bitmap must
    // leave it unpainted.
    Rgb outside = pixel(10 + 299, 10 + 99);
    EXPECT_TRUE(near(outside, Rgb { 0, 0, 0 }, 24)) << describe(outside);
}

TEST_F(TextTest, AutosizedSingleLineTakesItsTextWidthUpTo800)
{
    // No size of its own: the second argument of setText makes the component take its size from
    // the text.
    UIComponentText* text = make(0, 0);
    text->setText(L"Autosized", true);
    auto runs = text->getRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(text->getWidth(), runs[0].width * kOne);
    EXPECT_EQ(text->getHeight(), 30 * kOne);
    EXPECT_EQ(text->getTextWidth(), runs[0].width * kOne);
    frame();
    UINT width = 0;
    UINT height = 0;
    pixels(text, &width, &height);
    // The bitmap is as wide as the run, with no padding added.
    EXPECT_EQ(width, UINT(runs[0].width));
    EXPECT_EQ(height, 30u);

    // Two hundred wide letters go far past the cap. Whole characters are kept, so the width may
    // stop short of 800 by less than one letter; the lower bound shows that the text is cut near
    // the cap and not much earlier.
    std::wstring longText(200, L'W');
    text->setText(longText, true);
    EXPECT_LE(text->getWidth(), 800 * kOne);
    EXPECT_GT(text->getWidth(), 700 * kOne);
    EXPECT_EQ(text->getHeight(), 30 * kOne);
    EXPECT_TRUE(text->isTruncated());
}

TEST_F(TextTest, WrappingBreaksLongWordsAndMovesWordsThatDoNotFit)
{
    UIComponentText* text = make(120, 400);
    text->setLineMode(UIComponentText::kLineFill, 0);
    // A single word with no blank, so each break has to fall between two letters, and no letter
    // may be lost there.
    const std::wstring word(30, L'm');
    text->setText(word, false);
    auto runs = text->getRuns();
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(drawnText(word, runs), word);
    for (const TextRun& run : runs) {
        EXPECT_EQ(run.x, 0);
        EXPECT_LE(run.width, 120);
    }

    const std::wstring words = L"aa bbbbbbbb cc   dddd";
    text->setText(words, false);
    runs = text->getRuns();
    // As many tops as runs means one run to a line.
    EXPECT_EQ(lineTops(runs).size(), runs.size());
    // The spaces at the breaks are not drawn: no run starts or ends with one.
    for (const TextRun& run : runs) {
        EXPECT_NE(words[run.start], L' ');
        EXPECT_NE(words[run.start + run.count - 1], L' ');
        EXPECT_LE(run.x + run.width, 120);
    }
    // The last run reaches the end of the text, so wrapping dropped blanks and nothing else.
    EXPECT_EQ(runs.back().start + runs.back().count, words.size());


    // A blank before a word too long for the box breaks the word rather than ending the text.
    const std::wstring blank = L" " + word;
    text->setText(blank, false);
    runs = text->getRuns();
    ASSERT_GE(runs.size(), 2u);
    EXPECT_FALSE(text->isTruncated());
}

TEST_F(TextTest, TwoLinesWithACharacterEllipsis)
{
    // The height would hold 13 lines of 30 pixels, so it is the limit of two lines that cuts the
    // text.
    UIComponentText* text = make(150, 400);
    text->setLineMode(3, 2);
    text->setEllipsisMode(UIComponentText::kEllipsisChar);
    const std::wstring words = L"several words that need far more than two lines here";
    text->setText(words, false);
    auto runs = text->getRuns();
    auto tops = lineTops(runs);
    EXPECT_EQ(tops.size(), 2u);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().y, 30);
    EXPECT_GT(runs.back().ellipsisWidth, 0);
    // A run's width includes its ellipsis, so the characters were cut far enough back to leave
    // room for the dots inside the 150 pixels.
    EXPECT_LE(runs.back().x + runs.back().width, 150);
    EXPECT_TRUE(text->isTruncated());
    // The "..." is drawn after the characters: the alpha bits reach into the ellipsis part.
    frame();
    Box box = alphaBox(text);
    // Width less ellipsis width is where the dots begin; ink to the right of that point belongs to
    // them.
    EXPECT_GT(box.right, runs.back().x + runs.back().width - runs.back().ellipsisWidth);

    // A short text needs no ellipsis.
    text->setText(L"short", false);
    runs = text->getRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ellipsisWidth, 0);

    // The word mode cuts after a whole word.
    text->setEllipsisMode(UIComponentText::kEllipsisWord);
    text->setText(words, false);
    runs = text->getRuns();
    ASSERT_FALSE(runs.empty());
    const TextRun& last = runs.back();
    EXPECT_GT(last.ellipsisWidth, 0);
    // The count leaves out the dots, so this is the first character cut. A blank here means the
    // word before it is whole.
    wchar_t after = words[last.start + last.count];
    EXPECT_EQ(after, L' ');
}

TEST_F(TextTest, ALimitOf40LinesAt30PixelsStopsAt34)
{
    // The box has room for 66 lines and the limit allows 40, or 1200 pixels, but the bitmap stays
    // within 1024. 1024 / 30 gives 34 whole lines, the last one at 33 * 30 = 990.
    UIComponentText* text = make(100, 2000);
    text->setLineMode(2, 40);
    std::wstring lines;
    for (int i = 0; i < 50; ++i) lines += L"line\n";
    text->setText(lines, false);
    auto tops = lineTops(text->getRuns());
    EXPECT_EQ(tops.size(), 34u);
    EXPECT_EQ(*tops.rbegin(), 990);
    frame();
    UINT width = 0;
    UINT height = 0;
    pixels(text, &width, &height);
    EXPECT_LE(height, 1024u);
}

TEST_F(TextTest, CentreAndRightAlignmentPlaceEachLine)
{
    UIComponentText* text = make(300, 200);
    text->setLineMode(UIComponentText::kLineFill, 0);
    text->setText(L"wide line here\nab", false);
    // Kept as the reference: alignment changes where a line starts but not its width.
    auto left = text->getRuns();
    ASSERT_EQ(left.size(), 2u);
    text->setTextAlignment(UIComponentText::kTextRight);
    auto right = text->getRuns();
    ASSERT_EQ(right.size(), 2u);
    // The right edge of the box, for the short line as well as the long one.
    for (const TextRun& run : right) EXPECT_EQ(run.x + run.width, 300);
    text->setTextAlignment(UIComponentText::kTextCentre);
    auto centre = text->getRuns();
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(centre[i].x, (300 - left[i].width) / 2);
}

TEST_F(TextTest, ShadowLiesBehindTheTextAndNegativeOffsetsShiftIt)
{
    UIComponentText* text = make(200, 40);
    // Black text under a white shadow: the two tints differ in all their colour bits, and the
    // alpha bit still marks the black pixels as drawn.
    text->setColour(0x000000);
    text->setShadowColour(0xFFFFFF);
    text->setText(L"Shadow", false);
    UINT plainWidth = 0;
    UINT plainHeight = 0;
    // A copy of the bitmap without a shadow, against which the shaded one is compared pixel by
    // pixel.
    auto plain = pixels(text, &plainWidth, &plainHeight);
    Box plainBox = alphaBox(text);

    // One pixel right and down, which makes the bitmap one column and one row larger.
    text->setShadowOffset(kOne, kOne);
    UINT width = 0;
    UINT height = 0;
    auto shaded = pixels(text, &width, &height);
    EXPECT_EQ(width, plainWidth + 1);
    EXPECT_EQ(height, plainHeight + 1);
    int shadowPixels = 0;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            WORD p = shaded[y * width + x];
            // The two bitmaps have different row lengths, so each is indexed with its own width.
            // The bounds come first because the last column and row of the shaded one have no
            // counterpart in the plain one.
            bool wasText = x < plainWidth && y < plainHeight && (plain[y * plainWidth + x] & 1);
            if (wasText) {
                EXPECT_EQ(p, tinted(0, 0, 0)) << "text stays on top at " << x << "," << y;
            } else if (p & 1) {
                EXPECT_EQ(p, tinted(255, 255, 255));
                // Every shadow pixel has a text pixel one up and to the left.
                ASSERT_GT(x, 0u);
                ASSERT_GT(y, 0u);
                EXPECT_TRUE(plain[(y - 1) * plainWidth + (x - 1)] & 1);
                ++shadowPixels;
            }
        }
    EXPECT_GT(shadowPixels, 10);

    // A shadow to the left cannot go below x 0, so the text moves right instead. If the plain ink
    // spans 3 to 50, the shadow starts at 3 and the text ends at 52.
    text->setShadowOffset(-2 * kOne, 0);
    Box shifted = alphaBox(text);
    EXPECT_EQ(shifted.right, plainBox.right + 2);
    EXPECT_EQ(shifted.left, plainBox.left);
}

TEST_F(TextTest, FitFontSizeShrinksAndGrows)
{
    UIComponentText* text = make(200, 60);
    text->setLineMode(UIComponentText::kLineFill, 0);
    text->setText(L"A long text that cannot fit in this small box at thirty pixels", false);
    EXPECT_TRUE(text->isTruncated());
    // False allows shrinking alone; true, used further down, also lets the font grow.
    text->fitFontSize(false);
    EXPECT_FALSE(text->isTruncated());
    LONG shrunk = text->getFont().lfHeight;
    EXPECT_LT(shrunk, 30);
    EXPECT_GE(shrunk, 1);
    // One pixel more would be cut.
    text->setFont((shrunk + 1) * kOne, L"", false, false, false, false);
    EXPECT_TRUE(text->isTruncated());

    UIComponentText* small = make(300, 90);
    small->setFont(10 * kOne, L"", false, false, false, false);
    small->setText(L"Big", false);
    small->fitFontSize(true);
    EXPECT_FALSE(small->isTruncated());
    // The word is short enough that the box height decides, and a line is as high as its font: 90
    // pixels.
    EXPECT_EQ(small->getFont().lfHeight, 90);

    // A text ending in a tag is not counted as cut, so it keeps its size.
    UIComponentText* marked = make(300, 60);
    marked->setMarkupEnabled(true);
    marked->setText(L"<b>fits</b>", false);
    marked->fitFontSize(false);
    // Thirty is the height a component has when no font is set.
    EXPECT_EQ(marked->getFont().lfHeight, 30);
}

TEST_F(TextTest, AScrollingTextHoldsScrollsAndJumpsBack)
{
    TestClock clock;
    // Six lines of 30 pixels in a box of 60, so a third of the text shows at a time and there are
    // two box heights to scroll.
    UIComponentText* text = make(200, 60);
    text->setLineMode(UIComponentText::kLineScroll, 0);
    text->setText(L"one\ntwo\nthree\nfour\nfive\nsix", false);
    EXPECT_TRUE(text->isScrollActive());
    frame();
    ZanUINodeSprite* sprite = text->getSprite();
    ASSERT_NE(sprite->getTexture(0), nullptr);
    EXPECT_EQ(sprite->getHeight(), 60 * kOne);
    LONG extentV = sprite->getTexture(0)->getExtentV();
    // Elements 1 and 5 are the texture's vertical coordinates at the sprite's top and bottom.
    // Scrolling moves both and leaves their difference alone. They are read afresh on each call
    // because the frames change them.
    auto top = [&] { return sprite->getTexCoords()[1]; };
    auto bottom = [&] { return sprite->getTexCoords()[5]; };

    // State 0 at once (the state time starts at 0): the top third shows and is held.
    clock.advance(16);
    frame();
    LONG span = bottom() - top();
    EXPECT_EQ(top(), 0);
    EXPECT_NEAR(span, extentV / 3, extentV / 100);
    // 16 + 1969 = 1985 ms in all, still within the hold; the next 16 ms make the 2001 at which it
    // moves.
    clock.advance(1969);
    frame();
    EXPECT_EQ(top(), 0);
    // 2001 ms after the state began it scrolls, 0.35 box heights a second.
    clock.advance(16);
    frame();
    EXPECT_GT(top(), 0);
    clock.advance(1000);
    frame();
    // 16 + 1000 ms of scrolling at 0.35 box heights a second is 0.3556 of the span, checked to
    // within a fiftieth of it.
    EXPECT_NEAR(top(), span * 35 * 1016 / 100000, span / 50);
    // Runs to the end and holds it, then the top shows again.
    int frames = 0;
    LONG lastTop = top();
    // Ends at the first frame that leaves the top where it was. About 1.64 box heights remain,
    // some 47 steps of 100 ms; the limit of 1000 keeps a scroll that never settles from hanging
    // the test.
    while (frames < 1000) {
        clock.advance(100);
        frame();
        ++frames;
        if (top() == lastTop) break;
        lastTop = top();
    }
    EXPECT_LE(bottom(), extentV);
    EXPECT_GT(bottom(), extentV - span / 2);
    LONG endTop = top();
    // Still inside the hold at the end; the 2200 ms after it go past the hold, and the text jumps
    // to the top in one frame instead of scrolling back.
    clock.advance(1900);
    frame();
    EXPECT_EQ(top(), endTop);
    clock.advance(2200);
    frame();
    EXPECT_EQ(top(), 0);
}

TEST_F(TextTest, TheSameTextTwiceLaysOutAndRendersOnce)
{
    m_text->setText(L"Once", false);
    // The counts are taken after the first setText, so the work for that one is not part of the
    // comparison.
    UINT layouts = m_text->getLayoutCount();
    UINT renders = m_text->getRenderCount();
    m_text->setText(L"Once", false);
    EXPECT_EQ(m_text->getLayoutCount(), layouts);
    EXPECT_EQ(m_text->getRenderCount(), renders);
}

// Waits for the job thread, drawing frames, until the sprite shows a texture.
bool waitForTexture(GlTestDisplay* /*unused*/, const std::function<void()>& frame, UIComponentText* text)
{
    // Bounded at 500 tries with 10 ms of sleep after each, about five seconds, so a job that never
    // delivers fails the test instead of hanging it. The frame comes before the check because the
    // UI thread has to run for a finished job to reach the sprite.
    for (int i = 0; i < 500; ++i) {
        frame();
        if (text->getSprite()->getTexture(0) != nullptr) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(TextTest, BackgroundRendersAndSuspendedRowsGiveTheirTexturesBack)
{
    RefPtr<BackgroundMgr> manager(new BackgroundMgr(1));
    // Set before the component switches to background rendering, so its first job already goes to
    // this manager.
    UIComponentText::setJobManagerForTest(RefPtr<IBackgroundMgr>(manager.get()));
    UIComponentText* text = make(200, 40);
    text->setBackgroundRendering(true);
    text->setText(L"From the job thread", false);
    ASSERT_TRUE(waitForTexture(this, [this] { frame(); }, text));
    // Baseline for the return from suspension, which must cost exactly one more render.
    UINT renders = text->getRenderCount();

    // The texture is dropped and the sprite hidden within the call: no frame is drawn before the
    // checks.
    text->setFlags(UIComponentText::kFlagSuspended, false);
    EXPECT_EQ(text->getSprite()->getTexture(0), nullptr);
    EXPECT_FALSE(text->getSprite()->testFlags(ZanUINode::kFlagVisible));
    // Laid-out runs stay while suspended; coming back renders them again as a job.
    EXPECT_FALSE(text->getRuns().empty());
    text->clearFlags(UIComponentText::kFlagSuspended, false);
    ASSERT_TRUE(waitForTexture(this, [this] { frame(); }, text));
    EXPECT_EQ(text->getRenderCount(), renders + 1);
    EXPECT_TRUE(text->getSprite()->testFlags(ZanUINode::kFlagVisible));

    // Many changes from another thread while the UI thread draws; the last one is what shows.
    std::thread writer([text] {
        for (int i = 0; i < 200; ++i) text->setText(L"change " + std::to_wstring(i), false);
    });
    for (int i = 0; i < 50; ++i) frame();
    // After the join no more writes can come, so the text read below is certain to be the last one
    // written.
    writer.join();
    for (int i = 0; i < 500 && text->getRenderCount() == 0; ++i) frame();
    EXPECT_EQ(text->getText(), L"change 199");
    // Releasing with a render possibly queued takes it off the manager first.
    text->release();
    // Otherwise TearDown would release it a second time.
    m_made.erase(std::find(m_made.begin(), m_made.end(), text));
}

TEST_F(TextTest, HugeFontsAndMissingGlyphsDoNotCrash)
{
    UIComponentText* text = make(300, 300);
    // The largest 32-bit value is just under 32768 pixels in fixed point, far more than a bitmap
    // may have, so the height must come out limited. The face name is one that should not exist.
    text->setFont(0x7FFFFFFF, L"No Such Face", true, true, true, true);
    text->setLineMode(UIComponentText::kLineFill, 0);
    // Includes a control character and characters the face may lack. The blank after \x0007 ends
    // the hex escape, which would otherwise take in any hex digits that followed.
    text->setText(L"\x10FFFF\x4E2D\x0007 x", false);
    frame();
    EXPECT_LE(text->getFont().lfHeight, UIComponentText::kMaxBitmapHeight);
    text->setFont(40 * kOne, L"", false, false, false, false);
    // No blank to wrap at, and far too many to fit: 300 / 40 gives 7 lines, which hold at most
    // 2100 characters even at one pixel each.
    text->setText(std::wstring(5000, L'\x263A'), false);
    frame();
    EXPECT_TRUE(text->isTruncated());
}

} // namespace
} // namespace velmora::test
