/*
 * Presents a name and value pair as an attribute node that owns its strings and needs no libxml2
 * tree behind it. Name, value and text are answered from those strings.
 */
#include "xml/DomNamespaceAttribute.h"

#include "xml/DomNodeCollection.h"
#include "xml/DomNodeReader.h"

#include <new>

namespace velmora::platform {

ComPtr<IXMLDOMNode> DomNamespaceAttribute::create(std::wstring name, std::wstring value)
{
    return ComPtr<IXMLDOMNode>::adopt(new (std::nothrow) DomNamespaceAttribute(std::move(name), std::move(value)));
}

HRESULT DomNamespaceAttribute::get_nodeName(BSTR* name)
{
    return makeBstr(m_name, name);
}

HRESULT DomNamespaceAttribute::get_nodeValue(VARIANT* value)
{
    return makeTextVariant(m_value, value);
}

HRESULT DomNamespaceAttribute::get_nodeType(DOMNodeType* type)
{
    if (!type) return E_POINTER;
    *type = NODE_ATTRIBUTE;
    return S_OK;
}

HRESULT DomNamespaceAttribute::get_childNodes(IXMLDOMNodeList** children)
{
    // Checked here because the list's create writes through the pointer untested.
    if (!children) return E_POINTER;
    // The list is empty, not null; the value can be read only through get_nodeValue and get_text.
    return DomNodeList::create({}, children);
}

HRESULT DomNamespaceAttribute::get_attributes(IXMLDOMNamedNodeMap** attributes)
{
    if (!attributes) return E_POINTER;
    *attributes = nullptr;
    // S_FALSE with a null map says that an attribute has no attributes of its own.
    return S_FALSE;
}

HRESULT DomNamespaceAttribute::get_text(BSTR* text)
{
    return makeBstr(m_value, text);
}

} // namespace velmora::platform
