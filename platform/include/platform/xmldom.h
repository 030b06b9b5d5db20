// The XML document object: a document loaded from text, and the nodes, node lists and attribute maps read from
// it. CoCreateInstance(CLSID_DOMDocument, ..., IID_IXMLDOMDocument) gives a new, empty document.
//
// What a loaded document holds: elements, text, CDATA sections, comments, processing instructions and the
// document type. Character and predefined entities are decoded; entities declared in the document are
// replaced by their content (a document whose entities grow beyond a small size is refused); external
// entities and DTDs are never read. Text nodes holding only blanks are left out, except under
// xml:space="preserve". The XML declaration is not a node.
#pragma once

#include "platform/comdispatch.h"

enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12,
};

DEFINE_GUID(CLSID_DOMDocument, 0xF6D90F11, 0x9C73, 0x11D3, 0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4);
DEFINE_GUID(IID_IXMLDOMNode, 0x2933BF80, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
DEFINE_GUID(IID_IXMLDOMDocument, 0x2933BF81, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
DEFINE_GUID(IID_IXMLDOMNodeList, 0x2933BF82, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);
DEFINE_GUID(IID_IXMLDOMNamedNodeMap, 0x2933BF83, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60);

struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;

// Every getter gives a new BSTR or a new reference that the caller frees or releases. A node stays valid, with
// everything read from it, after its document was released or loaded again.
struct IXMLDOMNode : IUnknown {
    static constexpr const IID& interfaceId = IID_IXMLDOMNode;
    using BaseInterface = IUnknown;
    // Elements and attributes: their qualified name ("prefix:name"); processing instructions: their target;
    // document type: the root element's declared name; otherwise "#text", "#cdata-section", "#comment",
    // "#document".
    virtual HRESULT get_nodeName(BSTR* name) = 0;
    // VT_BSTR for text, CDATA, comments, processing instructions (their data) and attributes; VT_NULL otherwise.
    virtual HRESULT get_nodeValue(VARIANT* value) = 0;
    virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
    // A snapshot of the children in document order; empty for nodes that have none.
    virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
    // An element's attributes, namespace declarations first; S_FALSE and null for any other node.
    virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
    // The text of the node and everything below it (text and CDATA), or an attribute's value.
    virtual HRESULT get_text(BSTR* text) = 0;
};

struct IXMLDOMNodeList : IUnknown {
    static constexpr const IID& interfaceId = IID_IXMLDOMNodeList;
    using BaseInterface = IUnknown;
    // S_FALSE and null for an index out of range.
    virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
};

struct IXMLDOMNamedNodeMap : IUnknown {
    static constexpr const IID& interfaceId = IID_IXMLDOMNamedNodeMap;
    using BaseInterface = IUnknown;
    // S_FALSE and null for an index out of range.
    virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
};

// The document is its own node ("#document"); before a successful load it has no children.
struct IXMLDOMDocument : IXMLDOMNode {
    static constexpr const IID& interfaceId = IID_IXMLDOMDocument;
    using BaseInterface = IXMLDOMNode;
    // The first element child of the document; S_FALSE and null when there is none.
    virtual HRESULT get_documentElement(IXMLDOMNode** element) = 0;
    // Loading from text always completes inside loadXML; the flag is kept for callers that set it.
    virtual HRESULT get_async(VARIANT_BOOL* async) = 0;
    virtual HRESULT put_async(VARIANT_BOOL async) = 0;
    // S_OK and VARIANT_TRUE when the text is a well-formed document, which then replaces the loaded one;
    // S_FALSE and VARIANT_FALSE otherwise, leaving the document empty; E_OUTOFMEMORY when memory runs out.
    // The text is read as it is, whatever encoding its declaration names.
    virtual HRESULT loadXML(BSTR text, VARIANT_BOOL* loaded) = 0;
};
