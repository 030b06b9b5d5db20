// The XML node tree: loading text through the platform's document object, the tree rules, the accessors.
#include "framework/base/ZXMLNode.h"

#include <gtest/gtest.h>
#include <platform/com.h>
#include <string>

namespace {

// Runs each test body inside a multithreaded COM apartment, which loading needs. TearDown pairs
// the initialisation with its release, so that the thread is left without COM for a test that
// expects just that.
class ZXMLNodeTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }

    // A failed load is only recorded, and whatever root holds is still returned, so callers assert
    // on the result before they dereference it.
    std::unique_ptr<ZXMLNode> parse(const std::wstring& text)
    {
        std::unique_ptr<ZXMLNode> root;
        EXPECT_EQ(parseXmlText(text, root), S_OK);
        return root;
    }
};

std::wstring repeated(const std::wstring& piece, int count)
{
    std::wstring text;
    for (int index = 0; index < count; ++index)
        text += piece;
    return text;
}

// Folds the outcome into one comparable string: the failed mark stands for a null node or a
// refused call, and the none mark would show up if the call succeeded without setting the text.
std::wstring singleText(const ZXMLNode* node)
{
    std::wstring text = L"<none>";
    if (!node || node->getSingleChildText(text) != S_OK) return L"<failed>";
    return text;
}

} // namespace

TEST(NormalizeXmlText, CollapsesTabsLineFeedsAndBlanks)
{
    // Runs of tabs, line feeds and blanks shrink to one blank and vanish at either end, while a
    // carriage return counts as an ordinary character. In the fifth case only the line feed
    // becomes a blank, and in the sixth the carriage returns at the ends keep the blanks inside
    // from being trimmed.
    const struct {
        std::wstring text;
        std::wstring normalized;
    } cases[] = {
        { L"  one\ttwo\n three ", L"one two three" },
        { L"", L"" },
        { L" \t\n ", L"" },
        { L"word", L"word" },
        { L"a\r\nb", L"a\r b" },
        { L"\r x \r", L"\r x \r" },
        { L"a \t\n  b", L"a b" },
    };
    for (const auto& entry : cases) {
        std::wstring text = entry.text;
        normalizeXmlText(text);
        EXPECT_EQ(text, entry.normalized);
    }
}

TEST_F(ZXMLNodeTest, RootIsTheFirstElementAfterDeclarationCommentsAndDocumentType)
{
    std::unique_ptr<ZXMLNode> root
        = parse(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- list -->\n<?wpl v?>\n"
                L"<!DOCTYPE asx>\n<asx version=\"3.0\">\n  <title>  My\n\tlist </title>\n</asx>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), L"asx");
    EXPECT_EQ(root->getParent(), nullptr);
    std::wstring version;
    EXPECT_EQ(root->getAttribute(L"version", version), S_OK);
    EXPECT_EQ(version, L"3.0");
    ASSERT_EQ(root->getChildCount(), 1u);
    EXPECT_EQ(singleText(root->findChild(L"title")), L"My list");
}

TEST_F(ZXMLNodeTest, FollowsTheTreeRules)
{
    std::unique_ptr<ZXMLNode> root = parse(L"<r>\n"
                                           L"  <t>one<!--c-->two</t>\n"
                                           L"  <a>1</a> <b/> <a>2</a>\n"
                                           L"  <Placemark/>\n"
                                           L"  <e><inner/></e>\n"
                                           L"  <c><![CDATA[data]]></c>\n"
                                           L"  <w>   </w>\n"
                                           L"  <x n=\" two  words\t\">\n one \n</x>\n"
                                           L"</r>");
    ASSERT_TRUE(root);
    // Blank text between the elements is not kept.
    ASSERT_EQ(root->getChildCount(), 9u);
    EXPECT_EQ(root->getChild(9), nullptr);
    EXPECT_EQ(root->getChild(0)->getParent(), root.get());

    const ZXMLNode* split = root->findChild(L"t");
    // The comment yields no child of its own but cuts the text in two, so the single-text accessor
    // refuses this element below.
    ASSERT_EQ(split->getChildCount(), 2u);
    EXPECT_EQ(split->getChild(0)->getName(), L"#text");
    EXPECT_TRUE(split->getChild(1)->hasText());
    EXPECT_EQ(split->getChild(1)->getText(), L"two");
    EXPECT_EQ(singleText(split), L"<failed>");

    // The index counts from zero among the children of that name: 1 picks the second a, and the b
    // in between is not counted.
    EXPECT_EQ(singleText(root->findNthChild(L"a", 1)), L"2");
    EXPECT_EQ(root->findNthChild(L"a", 2), nullptr);
    EXPECT_NE(root->findChild(L"Placemark"), nullptr);
    EXPECT_EQ(root->findChild(L"placemark"), nullptr);
    // One child is not enough: it has to be a text node, and here it is an element.
    EXPECT_EQ(singleText(root->findChild(L"e")), L"<failed>");

    // A CDATA section keeps its name only.
    const ZXMLNode* cdata = root->findChild(L"c")->getChild(0);
    EXPECT_EQ(cdata->getName(), L"#cdata-section");
    EXPECT_FALSE(cdata->hasText());
    EXPECT_EQ(cdata->getText(), L"");
    EXPECT_EQ(singleText(root->findChild(L"c")), L"<failed>");
    EXPECT_EQ(root->findChild(L"w")->getChildCount(), 0u);

    // Attribute values are not normalised here; the parser itself turns the tab into a blank.
    const ZXMLNode* x = root->findChild(L"x");
    std::wstring value;
    EXPECT_EQ(x->getAttribute(L"n", value), S_OK);
    EXPECT_EQ(value, L" two  words ");
    EXPECT_EQ(singleText(x), L"one");
    // A preset value shows that a failed lookup leaves the caller's string alone.
    value = L"kept";
    EXPECT_EQ(x->getAttribute(L"missing", value), E_INVALIDARG);
    EXPECT_EQ(value, L"kept");
}

TEST_F(ZXMLNodeTest, RefusedTextGivesInvalidArgumentAndNoTree)
{
    // A 10000-character entity referenced 10000 times would expand to 100 million characters from
    // a source of roughly 60000.
    std::wstring bomb
        = L"<!DOCTYPE a [<!ENTITY big \"" + repeated(L"x", 10000) + L"\">]><a>" + repeated(L"&big;", 10000) + L"</a>";
    const std::wstring cases[] = {
        L"",
        L"<a><b></a>",
        L"<a/><a/>",
        L"<!-- only a comment -->",
        repeated(L"<a>", 100000) + repeated(L"</a>", 100000),
        bomb,
    };
    for (const std::wstring& text : cases) {
        std::unique_ptr<ZXMLNode> root;
        EXPECT_EQ(parseXmlText(text, root), E_INVALIDARG) << text.substr(0, 40);
        EXPECT_EQ(root, nullptr);
    }
}

TEST_F(ZXMLNodeTest, EntitiesAreTextLikeAnyOther)
{
    // The entity holds two blanks: as element text they collapse to one, while the attribute keeps
    // both.
    std::unique_ptr<ZXMLNode> root
        = parse(L"<!DOCTYPE a [<!ENTITY place \"Main  St\">]><a s=\"&place;\">12 &place; &amp; &#x263A;</a>");
    ASSERT_TRUE(root);
    EXPECT_EQ(singleText(root.get()), L"12 Main St & \u263A");
    std::wstring value;
    EXPECT_EQ(root->getAttribute(L"s", value), S_OK);
    EXPECT_EQ(value, L"Main  St");
}

TEST(ZXMLNodeWithoutCom, LoadingNeedsComOnTheThread)
{
    // There is no fixture here, so the test does not initialise COM and the loader has to report
    // that itself.
    std::unique_ptr<ZXMLNode> root;
    EXPECT_EQ(parseXmlText(L"<a/>", root), CO_E_NOTINITIALIZED);
    EXPECT_EQ(root, nullptr);
}

TEST(ZXMLNodeBuilders, FirstAttributeValueWinsAndDeepTreesAreDestroyed)
{
    ZXMLNode node;
    node.setAttribute(L"id", L"first");
    node.setAttribute(L"id", L"second");
    std::wstring value;
    EXPECT_EQ(node.getAttribute(L"id", value), S_OK);
    EXPECT_EQ(value, L"first");

    // Far deeper than the stack would allow a recursive destruction.
    auto root = std::make_unique<ZXMLNode>();
    ZXMLNode* deepest = root.get();
    for (int level = 0; level < 200000; ++level) {
        auto child = std::make_unique<ZXMLNode>();
        // The raw pointer is taken before the move, because addChild takes over the ownership.
        ZXMLNode* next = child.get();
        deepest->addChild(std::move(child));
        deepest = next;
    }
    EXPECT_EQ(deepest->getParent()->getChild(0), deepest);
    // Frees the whole chain here, inside the test; deepest dangles from now on.
    root.reset();
}
