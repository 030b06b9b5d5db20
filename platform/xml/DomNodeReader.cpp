/*
 * Answers DOM queries about one libxml2 node and converts the results into the BSTR, VARIANT and
 * collection types of the interfaces. A null out pointer gives E_POINTER, and work that allocates
 * runs inside failOnOutOfMemory. The private name and readText choose by domNodeType, and the
 * public methods wrap what they return. Child and attribute objects are created with the same
 * shared document pointer as this reader. A null node is answered as an empty document throughout.
 */
#include "xml/DomNodeReader.h"

#include "platform/utf.h"
#include "xml/DomNamespaceAttribute.h"
#include "xml/DomNode.h"
#include "xml/DomNodeCollection.h"
#include "xml/OutOfMemory.h"

#include <utility>
#include <vector>

namespace velmora::platform {

namespace {

// Strings that libxml2 hands out must go back through xmlFree, because they come from the
// library's own allocator.
struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
// Text that libxml2 allocated for the caller.
using XmlString = std::unique_ptr<xmlChar, XmlFree>;

std::wstring wide(const xmlChar* text)
{
    return text ? fromUtf8(reinterpret_cast<const char*>(text)) : std::wstring();
}

// Prefix "p" and name "item" give "p:item"; a default namespace has no prefix, so the bare name is
// used.
std::wstring qualifiedName(xmlNsPtr ns, const xmlChar* name)
{
    if (!ns || !ns->prefix) return wide(name);
    return wide(ns->prefix) + L":" + wide(name);
}

// A declaration for prefix "p" is named "xmlns:p", the default one "xmlns".
std::wstring namespaceDeclarationName(xmlNsPtr ns)
{
    return ns->prefix ? L"xmlns:" + wide(ns->prefix) : std::wstring(L"xmlns");
}

// Attributes are left out although libxml2 keeps their value in child text nodes: childNodes gives
// an empty list for them, and nodeValue gives their text.
bool holdsChildren(DOMNodeType type)
{
    return type == NODE_ELEMENT || type == NODE_DOCUMENT;
}

} // namespace

DOMNodeType domNodeType(xmlNodePtr node)
{
    switch (node->type) {
    case XML_ELEMENT_NODE:
        return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE:
        return NODE_ATTRIBUTE;
    case XML_TEXT_NODE:
        return NODE_TEXT;
    case XML_CDATA_SECTION_NODE:
        return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE:
        return NODE_ENTITY_REFERENCE;
    case XML_PI_NODE:
        return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE:
        return NODE_COMMENT;
    case XML_DOCUMENT_NODE:
        return NODE_DOCUMENT;
    case XML_DTD_NODE:
        return NODE_DOCUMENT_TYPE;
    // Kinds without a case, such as XInclude markers, end here, and childNodes leaves them out.
    default:
        return NODE_INVALID;
    }
}

// The length is passed along, so embedded null characters survive. Empty text still gives an
// allocated, empty BSTR, so a null result means failure only. The caller frees the string.
HRESULT makeBstr(const std::wstring& text, BSTR* result)
{
    if (!result) return E_POINTER;
    *result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT makeTextVariant(const std::wstring& text, VARIANT* value)
{
    if (!value) return E_POINTER;
    BSTR held = nullptr;
    // The string is made before the variant is touched, so a failure leaves the caller's variant
    // as it was.
    if (HRESULT result = makeBstr(text, &held); FAILED(result)) return result;
    // VariantInit releases nothing, so the variant passed in must not own a value.
    VariantInit(value);
    V_VT(value) = VT_BSTR;
    V_BSTR(value) = held;
    return S_OK;
}

std::wstring DomNodeReader::name() const
{
    if (!m_node) return L"#document";
    switch (domNodeType(m_node)) {
    case NODE_ELEMENT:
        return qualifiedName(m_node->ns, m_node->name);
    case NODE_ATTRIBUTE:
        // The node is really an xmlAttr, which shares only its leading fields with xmlNode, so the
        // namespace is read through its own type.
        return qualifiedName(reinterpret_cast<xmlAttrPtr>(m_node)->ns, m_node->name);
    case NODE_TEXT:
        return L"#text";
    case NODE_CDATA_SECTION:
        return L"#cdata-section";
    case NODE_COMMENT:
        return L"#comment";
    case NODE_DOCUMENT:
        return L"#document";
    default:
        return wide(m_node->name);
    }
}

bool DomNodeReader::readText(std::wstring& text) const
{
    if (!m_node) {
        text.clear();
        return true;
    }
    switch (domNodeType(m_node)) {
    case NODE_ELEMENT:
    case NODE_ATTRIBUTE:
    case NODE_DOCUMENT: {
        // libxml2 joins the text of all descendants into a new string: <a>x<b>y</b></a> gives
        // "xy". A null result makes the callers answer E_OUTOFMEMORY.
        XmlString content(xmlNodeGetContent(m_node));
        if (!content) return false;
        text = wide(content.get());
        return true;
    }
    // An xmlDtd has no content field, so it must not reach the default case below.
    case NODE_DOCUMENT_TYPE:
        text.clear();
        return true;
    default:
        text = wide(m_node->content);
        return true;
    }
}

HRESULT DomNodeReader::nodeName(BSTR* name) const
{
    return failOnOutOfMemory([&] { return makeBstr(this->name(), name); });
}

HRESULT DomNodeReader::nodeValue(VARIANT* value) const
{
    if (!value) return E_POINTER;
    DOMNodeType type = m_node ? domNodeType(m_node) : NODE_DOCUMENT;
    // These kinds have no value in the DOM, and that is a success with VT_NULL rather than an
    // error.
    if (holdsChildren(type) || type == NODE_DOCUMENT_TYPE) {
        VariantInit(value);
        V_VT(value) = VT_NULL;
        return S_OK;
    }
    return failOnOutOfMemory([&] {
        std::wstring content;
        if (!readText(content)) return E_OUTOFMEMORY;
        return makeTextVariant(content, value);
    });
}

HRESULT DomNodeReader::nodeType(DOMNodeType* type) const
{
    if (!type) return E_POINTER;
    *type = m_node ? domNodeType(m_node) : NODE_DOCUMENT;
    return S_OK;
}

HRESULT DomNodeReader::childNodes(IXMLDOMNodeList** children) const
{
    if (!children) return E_POINTER;
    *children = nullptr;
    return failOnOutOfMemory([&] {
        std::vector<ComPtr<IXMLDOMNode>> nodes;
        if (m_node && holdsChildren(domNodeType(m_node))) {
            for (xmlNodePtr child = m_node->children; child; child = child->next) {
                if (domNodeType(child) == NODE_INVALID) continue;
                ComPtr<IXMLDOMNode> node = DomNode::create(m_document, child);
                // Nodes already collected are released by the vector on this early return.
                if (!node) return E_OUTOFMEMORY;
                nodes.push_back(std::move(node));
            }
        }
        // Nodes that cannot hold children arrive here with an empty vector, so the caller gets an
        // empty list.
        return DomNodeList::create(std::move(nodes), children);
    });
}

HRESULT DomNodeReader::attributes(IXMLDOMNamedNodeMap** attributes) const
{
    if (!attributes) return E_POINTER;
    *attributes = nullptr;
    // Only elements have a map; for other nodes the result is S_FALSE and a null pointer.
    if (!m_node || m_node->type != XML_ELEMENT_NODE) return S_FALSE;
    return failOnOutOfMemory([&] {
        std::vector<ComPtr<IXMLDOMNode>> nodes;
        // libxml2 keeps namespace declarations apart from the attributes, while the map shows
        // both, declarations first: <a p:x="1" xmlns:p="u"> gives "xmlns:p", then "p:x".
        for (xmlNsPtr ns = m_node->nsDef; ns; ns = ns->next) {
            ComPtr<IXMLDOMNode> node = DomNamespaceAttribute::create(namespaceDeclarationName(ns), wide(ns->href));
            if (!node) return E_OUTOFMEMORY;
            nodes.push_back(std::move(node));
        }
        for (xmlAttrPtr attribute = m_node->properties; attribute; attribute = attribute->next) {
            ComPtr<IXMLDOMNode> node = DomNode::create(m_document, reinterpret_cast<xmlNodePtr>(attribute));
            if (!node) return E_OUTOFMEMORY;
            nodes.push_back(std::move(node));
        }
        return DomNamedNodeMap::create(std::move(nodes), attributes);
    });
}

// Unlike nodeValue, this gives elements and documents their joined text, and a document type an
// empty string.
HRESULT DomNodeReader::text(BSTR* text) const
{
    if (!text) return E_POINTER;
    return failOnOutOfMemory([&] {
        std::wstring content;
        if (!readText(content)) return E_OUTOFMEMORY;
        return makeBstr(content, text);
    });
}

} // namespace velmora::platform
