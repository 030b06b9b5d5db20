// A loaded document object for the DOM tests, and a compact description of its tree for table assertions.
#pragma once

#include <gtest/gtest.h>
#include <platform/comptr.h>
#include <platform/xmldom.h>
#include <string>

namespace velmora::test {

// One document object on a thread with COM initialised.
class DomFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // loadXML's result; loaded tells what it reported.
    HRESULT load(const std::wstring& text, VARIANT_BOOL* loaded = nullptr);
    // The document's children, e.g. `#comment"c" a{x=1}(#text"t" b())`: elements as name{attributes}(children),
    // other nodes as name"value" (or the name alone without a text value), separated by blanks.
    std::wstring describeDocument();

    velmora::platform::ComPtr<IXMLDOMDocument> m_document;
};

std::wstring nameOf(IXMLDOMNode* node);
std::wstring textOf(IXMLDOMNode* node);
// The value as text, or "<null>" when it is VT_NULL.
std::wstring valueOf(IXMLDOMNode* node);
velmora::platform::ComPtr<IXMLDOMNode> childAt(IXMLDOMNode* node, LONG index);
LONG childCount(IXMLDOMNode* node);

} // namespace velmora::test
