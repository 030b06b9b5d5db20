// A namespace declaration ("xmlns", "xmlns:prefix") shown as the attribute it was written as. libxml2 keeps
// declarations apart from the attributes, the document object lists them among them.
#pragma once

#include "platform/comobject.h"
#include "platform/comptr.h"
#include "platform/xmldom.h"

#include <string>

namespace velmora::platform {

class DomNamespaceAttribute final : public ComObject<IXMLDOMNode> {
public:
    // Null when memory runs out.
    static ComPtr<IXMLDOMNode> create(std::wstring name, std::wstring value);

    HRESULT get_nodeName(BSTR* name) override;
    HRESULT get_nodeValue(VARIANT* value) override;
    HRESULT get_nodeType(DOMNodeType* type) override;
    HRESULT get_childNodes(IXMLDOMNodeList** children) override;
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override;
    HRESULT get_text(BSTR* text) override;

private:
    DomNamespaceAttribute(std::wstring name, std::wstring value)
        : m_name(std::move(name))
        , m_value(std::move(value))
    {
    }

    std::wstring m_name;
    std::wstring m_value;
};

} // namespace velmora::platform
