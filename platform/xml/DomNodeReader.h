// What every node of a loaded document answers, for the document object and the node objects alike.
#pragma once

#include "platform/xmldom.h"
#include "xml/XmlDocument.h"

#include <memory>
#include <string>

namespace velmora::platform {

class DomNodeReader {
public:
    // A null node is an empty document, as a document object is before anything was loaded.
    DomNodeReader(std::shared_ptr<const XmlDocument> document, xmlNodePtr node)
        : m_document(std::move(document))
        , m_node(node)
    {
    }

    HRESULT nodeName(BSTR* name) const;
    HRESULT nodeValue(VARIANT* value) const;
    HRESULT nodeType(DOMNodeType* type) const;
    HRESULT childNodes(IXMLDOMNodeList** children) const;
    HRESULT attributes(IXMLDOMNamedNodeMap** attributes) const;
    HRESULT text(BSTR* text) const;

private:
    std::wstring name() const;
    // The node's own text; false when memory ran out.
    bool readText(std::wstring& text) const;

    std::shared_ptr<const XmlDocument> m_document;
    xmlNodePtr m_node;
};

// The node's kind as the document object names it; NODE_INVALID for kinds it does not show.
DOMNodeType domNodeType(xmlNodePtr node);
// A new BSTR with the text; E_OUTOFMEMORY when it cannot be made.
HRESULT makeBstr(const std::wstring& text, BSTR* result);
// VT_BSTR with the text.
HRESULT makeTextVariant(const std::wstring& text, VARIANT* value);

} // namespace velmora::platform
