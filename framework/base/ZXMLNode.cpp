/*
 * Loads XML text into the platform's document object and copies it into plain nodes that own their
 * children. parseXmlText calls buildTree, which loads the document, finds the root element and has
 * copyTree fill a new tree from it. Failing document calls travel up as result codes, while the
 * copy's own allocations may throw. Small owner classes release the strings and variants on every
 * way out, early returns included.
 */
#include "framework/base/ZXMLNode.h"

#include <new>
#include <platform/comdispatch.h>
#include <platform/comptr.h>
#include <platform/xmldom.h>
#include <utility>

using velmora::platform::ComPtr;

namespace {

// Frees a BSTR that a document call handed out.
class OwnedBstr {
public:
    OwnedBstr() = default;
    ~OwnedBstr() { SysFreeString(m_text); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;

    // Good for one call per object: a second string written here would replace the first without
    // freeing it.
    BSTR* out() { return &m_text; }
    // A null BSTR counts as an empty string: SysStringLen gives 0 for it and L"" keeps the pointer
    // valid. Taking the length from the BSTR keeps embedded zero characters.
    std::wstring text() const { return std::wstring(m_text ? m_text : L"", SysStringLen(m_text)); }

private:
    BSTR m_text = nullptr;
};

// Clears a VARIANT that a document call filled.
class OwnedVariant {
public:
    // The destructor clears the value even when no call has filled it, so it must be initialised
    // from the start.
    OwnedVariant() { VariantInit(&m_value); }
    ~OwnedVariant() { VariantClear(&m_value); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;

    VARIANT* out() { return &m_value; }
    std::wstring text() const
    {
        // A value of another type than string reads as empty text.
        if (V_VT(&m_value) != VT_BSTR || !V_BSTR(&m_value)) return std::wstring();
        return std::wstring(V_BSTR(&m_value), SysStringLen(V_BSTR(&m_value)));
    }

private:
    VARIANT m_value;
};

HRESULT readName(IXMLDOMNode* node, std::wstring& name)
{
    OwnedBstr text;
    HRESULT result = node->get_nodeName(text.out());
    if (FAILED(result)) return result;
    name = text.text();
    return S_OK;
}

// Calls visit(child, type) for every child of node, in order, until one fails.
template <typename Visit> HRESULT forEachChild(IXMLDOMNode* node, Visit&& visit)
{
    ComPtr<IXMLDOMNodeList> children;
    HRESULT result = node->get_childNodes(children.address());
    if (FAILED(result)) return result;
    LONG count = 0;
    // Without a list count stays 0, so the loop below never touches the null pointer.
    if (children && FAILED(result = children->get_length(&count))) return result;
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IXMLDOMNode> child;
        if (FAILED(result = children->get_item(index, child.address()))) return result;
        // A success code can come with a null item, which FAILED does not catch.
        if (!child) return E_FAIL;
        DOMNodeType type = NODE_INVALID;
        if (FAILED(result = child->get_nodeType(&type))) return result;
        if (FAILED(result = visit(child, type))) return result;
    }
    return S_OK;
}

HRESULT copyAttributes(IXMLDOMNode* element, ZXMLNode& target)
{
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    HRESULT result = element->get_attributes(attributes.address());
    // A node without an attribute map returns the success code of the call, so the copy carries
    // on.
    if (FAILED(result) || !attributes) return result;
    LONG count = 0;
    if (FAILED(result = attributes->get_length(&count))) return result;
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IXMLDOMNode> attribute;
        if (FAILED(result = attributes->get_item(index, attribute.address()))) return result;
        if (!attribute) return E_FAIL;
        std::wstring name;
        if (FAILED(result = readName(attribute.get(), name))) return result;
        OwnedBstr value;
        if (FAILED(result = attribute->get_text(value.out()))) return result;
        target.setAttribute(name, value.text());
    }
    return S_OK;
}

// Copies one node's own content: its name, an element's attributes, a text node's normalised text.
HRESULT copyContent(IXMLDOMNode* source, DOMNodeType type, ZXMLNode& target)
{
    std::wstring name;
    HRESULT result = readName(source, name);
    if (FAILED(result)) return result;
    target.setName(name);
    if (type == NODE_ELEMENT) return copyAttributes(source, target);
    if (type != NODE_TEXT) return S_OK;
    OwnedVariant value;
    if (FAILED(result = source->get_nodeValue(value.out()))) return result;
    std::wstring text = value.text();
    normalizeXmlText(text);
    // Set even when normalising leaves nothing, so getSingleChildText then succeeds with an empty
    // text.
    target.setHasText(true);
    target.setText(text);
    return S_OK;
}

// The target is a plain pointer into the tree being built. It stays valid while child vectors
// grow, because they move the owning pointers and not the nodes.
struct PendingCopy {
    ComPtr<IXMLDOMNode> source;
    DOMNodeType type;
    ZXMLNode* target;
};

// Copies the subtree below source into target with a list of pending nodes instead of recursion, so the depth
// of a document never reaches the stack.
HRESULT copyTree(const ComPtr<IXMLDOMNode>& source, ZXMLNode& target)
{
    std::vector<PendingCopy> pending { { source, NODE_ELEMENT, &target } };
    while (!pending.empty()) {
        // Moved out before the children are pushed: push_back may reallocate the list, and a
        // reference into it would dangle. Nodes are taken from the back, so later siblings are
        // filled first, but addChild has already fixed their order in the tree.
        PendingCopy current = std::move(pending.back());
        pending.pop_back();
        HRESULT result = copyContent(current.source.get(), current.type, *current.target);
        if (FAILED(result)) return result;
        result = forEachChild(current.source.get(), [&](const ComPtr<IXMLDOMNode>& child, DOMNodeType type) {
            if (type == NODE_COMMENT) return S_OK;
            auto copy = std::make_unique<ZXMLNode>();
            // Fetched before the move below leaves copy empty.
            ZXMLNode* made = copy.get();
            current.target->addChild(std::move(copy));
            pending.push_back({ child, type, made });
            return S_OK;
        });
        if (FAILED(result)) return result;
    }
    return S_OK;
}

// The first element child of the document.
HRESULT findRootElement(IXMLDOMDocument* document, ComPtr<IXMLDOMNode>& root)
{
    return forEachChild(document, [&](const ComPtr<IXMLDOMNode>& child, DOMNodeType type) {
        // The visit runs on through the remaining children; the test on root keeps the first
        // element.
        if (!root && type == NODE_ELEMENT) root = child;
        return S_OK;
    });
}

HRESULT loadDocument(const std::wstring& text, ComPtr<IXMLDOMDocument>& document)
{
    HRESULT result
        = CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument, document.voidAddress());
    if (FAILED(result)) return result;
    if (FAILED(result = document->put_async(VARIANT_FALSE))) return result;
    BSTR source = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!source) return E_OUTOFMEMORY;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    result = document->loadXML(source, &loaded);
    // Freed before either result is looked at, so no return below can leak it.
    SysFreeString(source);
    if (FAILED(result)) return result;
    // Ill-formed text can come back with a success code, so the flag decides as well.
    return loaded == VARIANT_TRUE ? S_OK : E_INVALIDARG;
}

HRESULT buildTree(const std::wstring& text, std::unique_ptr<ZXMLNode>& root)
{
    ComPtr<IXMLDOMDocument> document;
    HRESULT result = loadDocument(text, document);
    if (FAILED(result)) return result;
    ComPtr<IXMLDOMNode> element;
    if (FAILED(result = findRootElement(document.get(), element))) return result;
    // A well-formed document always has a root element; a document object that shows none did not load it.
    if (!element) return E_INVALIDARG;
    // Filled apart from the caller's root: when copyTree fails, the partial tree is destroyed here
    // and root keeps its old value.
    auto tree = std::make_unique<ZXMLNode>();
    if (FAILED(result = copyTree(element, *tree))) return result;
    root = std::move(tree);
    return S_OK;
}

} // namespace

ZXMLNode::~ZXMLNode()
{
    // The descendants move into one flat list, and each node hands over its children before it is
    // destroyed. Its own destructor then finds an empty vector, so the calls nest only one level
    // deep.
    std::vector<std::unique_ptr<ZXMLNode>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<ZXMLNode> node = std::move(pending.back());
        pending.pop_back();
        for (std::unique_ptr<ZXMLNode>& child : node->m_children)
            pending.push_back(std::move(child));
        // The moved-from pointers are null but still in the vector. Without this, the node's
        // destructor would collect them and dereference null.
        node->m_children.clear();
    }
}

ZXMLNode* ZXMLNode::getChild(size_t index) const
{
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

ZXMLNode* ZXMLNode::findChild(const std::wstring& name) const
{
    return findNthChild(name, 0);
}

ZXMLNode* ZXMLNode::findNthChild(const std::wstring& name, size_t n) const
{
    for (const std::unique_ptr<ZXMLNode>& child : m_children) {
        if (child->m_name != name) continue;
        // n counts the matches still to pass over. With children a, b, a and n = 1, the first a
        // lowers n to 0, b is skipped and the second a is returned.
        if (n == 0) return child.get();
        --n;
    }
    return nullptr;
}

HRESULT ZXMLNode::getAttribute(const std::wstring& name, std::wstring& value) const
{
    auto found = m_attributes.find(name);
    if (found == m_attributes.end()) return E_INVALIDARG;
    value = found->second;
    return S_OK;
}

HRESULT ZXMLNode::getSingleChildText(std::wstring& text) const
{
    // Text next to any other child fails as well, since the count is then above 1.
    if (m_children.size() != 1 || !m_children.front()->m_hasText) return E_FAIL;
    text = m_children.front()->m_text;
    return S_OK;
}

void ZXMLNode::setAttribute(const std::wstring& name, const std::wstring& value)
{
    // emplace does nothing when the key exists, which keeps the first value; assigning through
    // operator[] would replace it.
    m_attributes.emplace(name, value);
}

void ZXMLNode::addChild(std::unique_ptr<ZXMLNode> child)
{
    // A non-owning link back. The child must not be null, as it is dereferenced before it is
    // stored.
    child->m_parent = this;
    m_children.push_back(std::move(child));
}

HRESULT parseXmlText(const std::wstring& text, std::unique_ptr<ZXMLNode>& root)
{
    // Strings, vectors and make_unique report exhausted memory by throwing; it becomes a result
    // code here, after unwinding has released the partial tree and the document.
    try {
        return buildTree(text, root);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

void normalizeXmlText(std::wstring& text)
{
    std::wstring normalized;
    normalized.reserve(text.size());
    for (wchar_t character : text) {
        if (character == L'\t' || character == L'\n') character = L' ';
        // Looking at the last character written, not the last one read, collapses mixed runs: "\t
        // a \n b " becomes "a b".
        if (character == L' ' && (normalized.empty() || normalized.back() == L' ')) continue;
        normalized.push_back(character);
    }
    // Runs are already collapsed, so at most one blank can be left at the end.
    if (!normalized.empty() && normalized.back() == L' ') normalized.pop_back();
    text = std::move(normalized);
}
