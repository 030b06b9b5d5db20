// The document object over libxml2: the tree it shows, names and values, and how long nodes live.
#include "DomTestSupport.h"

#include <ostream>

using velmora::platform::ComPtr;
using velmora::test::childAt;
using velmora::test::childCount;
using velmora::test::nameOf;
using velmora::test::textOf;
using velmora::test::valueOf;

namespace {

// Adds nothing to the fixture; a class of its own gives these tests their own suite name, apart
// from the table-driven ones.
class DomDocument : public velmora::test::DomFixture { };

// One row of the table: what names the rule and appears in failures, text is the XML to load, and
// tree is the expected description in the notation of describeDocument.
struct TreeCase {
    const char* what;
    std::wstring text;
    std::wstring tree;
};

// GoogleTest finds this by the argument's type and prints the row's name with it; otherwise it
// would dump the bytes of the structure.
void PrintTo(const TreeCase& tree, std::ostream* out)
{
    *out << tree.what;
}

// Joins the COM fixture with the parameter, so each row runs as its own test with a fresh document
// object.
class DomTree : public velmora::test::DomFixture, public testing::WithParamInterface<TreeCase> { };

// clang-format off
const TreeCase s_treeCases[] = {
    { "node kinds keep the document object's names",
      L"<?xml version=\"1.0\"?><!--c--><?pi d?><a x=\"1\" y=\"2\">t<b/><![CDATA[ <c> ]]><!--k--><?q r?></a>",
      L"#comment\"c\" pi\"d\" a{x=1,y=2}(#text\"t\" b() #cdata-section\" <c> \" #comment\"k\" q\"r\")" },
    { "blank text between elements is dropped, other text kept whole",
      L"<a>\n  <b> x </b>\r\n\t<c>  </c>\n</a>",
      L"a(b(#text\" x \") c())" },
    { "xml:space preserve keeps blank text",
      L"<a xml:space=\"preserve\"> <b/>\n</a>",
      L"a{xml:space=preserve}(#text\" \" b() #text\"\n\")" },
    { "predefined and character entities are decoded",
      L"<a x=\"&lt;&amp;&#65;&#x20AC;\">&lt;b&gt; &amp;&quot;&apos; &#169;&#x1F697;</a>",
      L"a{x=<&A\u20AC}(#text\"<b> &\"' \u00A9\U0001F697\")" },
    { "internal entities are expanded, nested ones too, into one text",
      L"<!DOCTYPE a [<!ENTITY who \"world\"><!ENTITY greet \"hello &who;\">]><a t=\"&greet;\">&greet;!</a>",
      L"a a{t=hello world}(#text\"hello world!\")" },
    { "an entity's markup becomes elements in place",
      L"<!DOCTYPE a [<!ENTITY e \"x<b>y</b>z\">]><a>1&e;2</a>",
      L"a a(#text\"1x\" b(#text\"y\") #text\"z2\")" },
    { "an empty entity leaves blank text that is then dropped",
      L"<!DOCTYPE a [<!ENTITY none \"\">]><a> &none; <b/></a>",
      L"a a(b())" },
    { "qualified names and namespace declarations as attributes",
      L"<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\" p:x=\"1\" y=\"2\"><b/></p:a>",
      L"p:a{xmlns:p=urn:p,xmlns=urn:d,p:x=1,y=2}(b())" },
    { "a declared single-byte encoding does not decode the text again",
      L"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>Gr\u00FC\u00DFe \u20AC</a>",
      L"a(#text\"Gr\u00FC\u00DFe \u20AC\")" },
    { "an unknown declared encoding is ignored",
      L"<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a>x</a>",
      L"a(#text\"x\")" },
    { "a declared UTF-16 encoding is ignored",
      L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00E5</a>",
      L"a(#text\"\u00E5\")" },
};
// clang-format on

} // namespace

// An unequal tree is reported as two short strings. The load is asserted first, because a refused
// document would be empty and the comparison would only hide the real cause.
TEST_P(DomTree, ShowsTheTree)
{
    const TreeCase& tree = GetParam();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    ASSERT_EQ(load(tree.text, &loaded), S_OK) << tree.what;
    EXPECT_EQ(loaded, VARIANT_TRUE);
    EXPECT_EQ(describeDocument(), tree.tree) << tree.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, DomTree, testing::ValuesIn(s_treeCases));

// A document that has never loaded anything is already a usable node: it has a name and a type and
// an empty list of children, and asking for its root gives S_FALSE instead of an error.
TEST_F(DomDocument, IsAnEmptyDocumentBeforeLoading)
{
    EXPECT_EQ(nameOf(m_document.get()), L"#document");
    DOMNodeType type = NODE_INVALID;
    EXPECT_EQ(m_document->get_nodeType(&type), S_OK);
    EXPECT_EQ(type, NODE_DOCUMENT);
    EXPECT_EQ(childCount(m_document.get()), 0);
    // The junk pointer is never followed. It shows that the call itself writes null when there is
    // no root, which a variable starting as null could not prove.
    IXMLDOMNode* root = reinterpret_cast<IXMLDOMNode*>(0x1);
    EXPECT_EQ(m_document->get_documentElement(&root), S_FALSE);
    EXPECT_EQ(root, nullptr);
    VARIANT_BOOL async = VARIANT_FALSE;
    EXPECT_EQ(m_document->put_async(VARIANT_FALSE), S_OK);
    EXPECT_EQ(m_document->get_async(&async), S_OK);
    EXPECT_EQ(async, VARIANT_FALSE);
}

TEST_F(DomDocument, GivesValuesAndTextsByNodeKind)
{
    // The document type counts as a child of the document, so it sits at index 0 and the root
    // element is reached through get_documentElement instead of by position.
    ASSERT_EQ(load(L"<!DOCTYPE a><a k=\"v &amp; w\">one <b>two</b><!--no--><![CDATA[ three]]><?p four?></a>"), S_OK);
    ComPtr<IXMLDOMNode> doctype = childAt(m_document.get(), 0);
    DOMNodeType type = NODE_INVALID;
    doctype->get_nodeType(&type);
    EXPECT_EQ(type, NODE_DOCUMENT_TYPE);

    ComPtr<IXMLDOMNode> root;
    ASSERT_EQ(m_document->get_documentElement(root.address()), S_OK);
    EXPECT_EQ(nameOf(root.get()), L"a");
    // "<null>" is the marker valueOf gives for VT_NULL: an element has no value of its own, only
    // text gathered from below it.
    EXPECT_EQ(valueOf(root.get()), L"<null>");
    // An element's text gathers text and CDATA below it, not comments or processing instructions.
    EXPECT_EQ(textOf(root.get()), L"one two three");
    EXPECT_EQ(textOf(m_document.get()), L"one two three");

    ComPtr<IXMLDOMNamedNodeMap> attributes;
    ASSERT_EQ(root->get_attributes(attributes.address()), S_OK);
    ComPtr<IXMLDOMNode> attribute;
    ASSERT_EQ(attributes->get_item(0, attribute.address()), S_OK);
    attribute->get_nodeType(&type);
    EXPECT_EQ(type, NODE_ATTRIBUTE);
    EXPECT_EQ(valueOf(attribute.get()), L"v & w");
    EXPECT_EQ(textOf(attribute.get()), L"v & w");
    // The pointer held the first attribute until now, so the check for null after this call shows
    // that a miss does not leave the old result in place. An index past the end and a negative one
    // are both misses.
    EXPECT_EQ(attributes->get_item(1, attribute.address()), S_FALSE);
    EXPECT_EQ(attribute.get(), nullptr);
    EXPECT_EQ(attributes->get_item(-1, attribute.address()), S_FALSE);

    ComPtr<IXMLDOMNode> text = childAt(root.get(), 0);
    EXPECT_EQ(valueOf(text.get()), L"one ");
    // Zero means that the text node handed out an empty list; childCount would give -1 had it
    // refused to give one.
    EXPECT_EQ(childCount(text.get()), 0);
    ComPtr<IXMLDOMNamedNodeMap> none;
    EXPECT_EQ(text->get_attributes(none.address()), S_FALSE);
    EXPECT_EQ(none.get(), nullptr);
    // The root has five children, at indices 0 to 4: text, b, the comment, the CDATA section and
    // the processing instruction. Index 5 is thus the first one past the end.
    EXPECT_EQ(childAt(root.get(), 5).get(), nullptr);
}

// Three kinds of reference are kept from the first tree: its root, an inner node and a list of
// children. Each must go on working by itself once the document has moved on and is gone.
TEST_F(DomDocument, NodesOutliveTheDocumentAndLaterLoads)
{
    ASSERT_EQ(load(L"<first><kept a=\"1\">text</kept></first>"), S_OK);
    ComPtr<IXMLDOMNode> root;
    ASSERT_EQ(m_document->get_documentElement(root.address()), S_OK);
    ComPtr<IXMLDOMNode> kept = childAt(root.get(), 0);
    ComPtr<IXMLDOMNodeList> children;
    ASSERT_EQ(kept->get_childNodes(children.address()), S_OK);

    // The second load gives the document a new tree, and the reset below then drops the document
    // too. From there on only the references held here can keep the first tree alive.
    ASSERT_EQ(load(L"<second/>"), S_OK);
    EXPECT_EQ(describeDocument(), L"second()");
    m_document.reset();

    EXPECT_EQ(nameOf(root.get()), L"first");
    EXPECT_EQ(textOf(kept.get()), L"text");
    ComPtr<IXMLDOMNode> text;
    // The list is asked for an item only now, so it must still reach the old tree and not just
    // hold a finished result.
    ASSERT_EQ(children->get_item(0, text.address()), S_OK);
    EXPECT_EQ(valueOf(text.get()), L"text");
}

TEST_F(DomDocument, AFailedLoadLeavesTheDocumentEmpty)
{
    // A good load comes first so that the empty document afterwards shows the old tree being
    // dropped, and not merely that nothing was ever loaded.
    ASSERT_EQ(load(L"<a><b/></a>"), S_OK);
    // Starting from VARIANT_TRUE means the VARIANT_FALSE expected below must have been written by
    // the load.
    VARIANT_BOOL loaded = VARIANT_TRUE;
    EXPECT_EQ(load(L"<a><b></a>", &loaded), S_FALSE);
    EXPECT_EQ(loaded, VARIANT_FALSE);
    EXPECT_EQ(childCount(m_document.get()), 0);
    ComPtr<IXMLDOMNode> root;
    EXPECT_EQ(m_document->get_documentElement(root.address()), S_FALSE);
    EXPECT_EQ(root.get(), nullptr);
}
