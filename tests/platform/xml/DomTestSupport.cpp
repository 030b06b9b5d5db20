/*
 * Drives the document object through its COM interfaces and turns what it returns into strings
 * that a test can compare. The fixture opens COM and creates one document per test, and load hands
 * it text as a BSTR. A description starts at the document's children and goes down through
 * elements, where describe and describeChildren call each other, using the same small readers that
 * tests call directly. Those readers answer failures with marker texts, so that a failed call
 * shows up in the comparison.
 */
#include "DomTestSupport.h"

using velmora::platform::ComPtr;

namespace velmora::test {

namespace {

// Takes over the string and frees it. The length comes from the BSTR itself, so embedded null
// characters survive, and a null BSTR, whose length is 0, becomes an empty string.
std::wstring takeBstr(BSTR text)
{
    std::wstring copy(text ? text : L"", SysStringLen(text));
    SysFreeString(text);
    return copy;
}

std::wstring describe(IXMLDOMNode* node);

std::wstring describeChildren(IXMLDOMNode* node)
{
    std::wstring text;
    // A failed child list counts as -1, so the loop does not run and the node is described as
    // having no children.
    for (LONG index = 0; index < childCount(node); ++index) {
        if (index > 0) text += L" ";
        text += describe(childAt(node, index).get());
    }
    return text;
}

std::wstring describeAttributes(IXMLDOMNode* element)
{
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (element->get_attributes(attributes.address()) != S_OK) return L"<no map>";
    LONG count = 0;
    attributes->get_length(&count);
    if (count == 0) return L"";
    std::wstring text = L"{";
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IXMLDOMNode> attribute;
        attributes->get_item(index, attribute.address());
        if (index > 0) text += L",";
        text += nameOf(attribute.get()) + L"=" + textOf(attribute.get());
    }
    return text + L"}";
}

std::wstring describe(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    // Only elements are followed downwards. Any other kind ends the branch with its name and
    // value, so a document type shows as its bare name.
    if (type == NODE_ELEMENT) return nameOf(node) + describeAttributes(node) + L"(" + describeChildren(node) + L")";
    std::wstring value = valueOf(node);
    return value == L"<null>" ? nameOf(node) : nameOf(node) + L"\"" + value + L"\"";
}

} // namespace

void DomFixture::SetUp()
{
    // S_OK is demanded, not just success: S_FALSE would mean that an earlier test left COM open on
    // this thread.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(CoCreateInstance(
                  CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, m_document.voidAddress()),
        S_OK);
}

void DomFixture::TearDown()
{
    // The document must be released while COM is still open, so this comes before CoUninitialize
    // and is not left to the member's destructor.
    m_document.reset();
    CoUninitialize();
}

HRESULT DomFixture::load(const std::wstring& text, VARIANT_BOOL* loaded)
{
    // The length is passed explicitly so that a null character inside the text reaches the parser
    // instead of cutting the text short.
    BSTR source = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // Starts as true so that a refusal must actively report false.
    VARIANT_BOOL reported = VARIANT_TRUE;
    HRESULT result = m_document->loadXML(source, &reported);
    SysFreeString(source);
    if (loaded) *loaded = reported;
    return result;
}

std::wstring DomFixture::describeDocument()
{
    return describeChildren(m_document.get());
}

std::wstring nameOf(IXMLDOMNode* node)
{
    BSTR name = nullptr;
    if (node->get_nodeName(&name) != S_OK) return L"<failed>";
    return takeBstr(name);
}

std::wstring textOf(IXMLDOMNode* node)
{
    BSTR text = nullptr;
    if (node->get_text(&text) != S_OK) return L"<failed>";
    return takeBstr(text);
}

std::wstring valueOf(IXMLDOMNode* node)
{
    VARIANT value;
    if (node->get_nodeValue(&value) != S_OK) return L"<failed>";
    if (V_VT(&value) == VT_NULL) return L"<null>";
    if (V_VT(&value) != VT_BSTR) return L"<type " + std::to_wstring(V_VT(&value)) + L">";
    std::wstring text(V_BSTR(&value), SysStringLen(V_BSTR(&value)));
    VariantClear(&value);
    return text;
}

// Gives an empty pointer when there is no list or no such index, so callers must check before they
// use it.
ComPtr<IXMLDOMNode> childAt(IXMLDOMNode* node, LONG index)
{
    ComPtr<IXMLDOMNodeList> children;
    ComPtr<IXMLDOMNode> child;
    if (node->get_childNodes(children.address()) == S_OK) children->get_item(index, child.address());
    return child;
}

LONG childCount(IXMLDOMNode* node)
{
    ComPtr<IXMLDOMNodeList> children;
    // Remains -1 if the list cannot be had, which keeps a failure apart from a node without
    // children.
    LONG count = -1;
    if (node->get_childNodes(children.address()) == S_OK) children->get_length(&count);
    return count;
}

} // namespace velmora::test
