// A node of a loaded document. It shares the document's tree, so it stays usable after the document object
// was released or loaded other text.
#pragma once

#include "platform/comobject.h"
#include "platform/comptr.h"
#include "xml/DomNodeReader.h"

namespace velmora::platform {

class DomNode final : public ComObject<IXMLDOMNode> {
public:
    // Null when memory runs out.
    static ComPtr<IXMLDOMNode> create(std::shared_ptr<const XmlDocument> document, xmlNodePtr node);

    HRESULT get_nodeName(BSTR* name) override { return m_reader.nodeName(name); }
    HRESULT get_nodeValue(VARIANT* value) override { return m_reader.nodeValue(value); }
    HRESULT get_nodeType(DOMNodeType* type) override { return m_reader.nodeType(type); }
    HRESULT get_childNodes(IXMLDOMNodeList** children) override { return m_reader.childNodes(children); }
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override { return m_reader.attributes(attributes); }
    HRESULT get_text(BSTR* text) override { return m_reader.text(text); }

private:
    DomNode(std::shared_ptr<const XmlDocument> document, xmlNodePtr node)
        : m_reader(std::move(document), node)
    {
    }

    DomNodeReader m_reader;
};

} // namespace velmora::platform
