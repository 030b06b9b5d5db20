// The document object: loads text into a shaped libxml2 tree and hands out nodes that share it.
#pragma once

#include "platform/comobject.h"
#include "platform/xmldom.h"
#include "xml/DomNodeReader.h"

#include <memory>

namespace velmora::platform {

class DomDocument final : public ComObject<IXMLDOMDocument> {
public:
    DomDocument() = default;

    HRESULT get_nodeName(BSTR* name) override { return reader().nodeName(name); }
    HRESULT get_nodeValue(VARIANT* value) override { return reader().nodeValue(value); }
    HRESULT get_nodeType(DOMNodeType* type) override { return reader().nodeType(type); }
    HRESULT get_childNodes(IXMLDOMNodeList** children) override { return reader().childNodes(children); }
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override { return reader().attributes(attributes); }
    HRESULT get_text(BSTR* text) override { return reader().text(text); }

    HRESULT get_documentElement(IXMLDOMNode** element) override;
    HRESULT get_async(VARIANT_BOOL* async) override;
    HRESULT put_async(VARIANT_BOOL async) override;
    HRESULT loadXML(BSTR text, VARIANT_BOOL* loaded) override;

private:
    DomNodeReader reader() const;

    // Null while nothing is loaded.
    std::shared_ptr<const XmlDocument> m_document;
    VARIANT_BOOL m_async = VARIANT_TRUE;
};

} // namespace velmora::platform
