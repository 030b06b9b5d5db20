// A node list or attribute map: a snapshot of node objects taken when it was asked for.
#pragma once

#include "platform/comobject.h"
#include "platform/comptr.h"
#include "platform/xmldom.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace velmora::platform {

// One implementation serves both interfaces, since they differ here only in the base type. The set
// of nodes is fixed at construction, so indexes stay stable for the object's life.
template <typename Interface> class DomNodeCollection final : public ComObject<Interface> {
public:
    // collection must not be null; on failure it is set to null.
    static HRESULT create(std::vector<ComPtr<IXMLDOMNode>> nodes, Interface** collection)
    {
        auto* made = new (std::nothrow) DomNodeCollection(std::move(nodes));
        *collection = made;
        return made ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT get_item(LONG index, IXMLDOMNode** node) override
    {
        if (!node) return E_POINTER;
        *node = nullptr;
        // With three nodes, indexes 0 to 2 are valid; 3 and -1 both give S_FALSE and a null node.
        if (index < 0 || static_cast<std::size_t>(index) >= m_nodes.size()) return S_FALSE;
        *node = m_nodes[static_cast<std::size_t>(index)].get();
        (*node)->AddRef();
        return S_OK;
    }

    HRESULT get_length(LONG* length) override
    {
        if (!length) return E_POINTER;
        *length = static_cast<LONG>(m_nodes.size());
        return S_OK;
    }

private:
    explicit DomNodeCollection(std::vector<ComPtr<IXMLDOMNode>> nodes)
        : m_nodes(std::move(nodes))
    {
    }

    // Holds a reference to each node, so get_item returns the same object every time, with one
    // more reference for the caller to release.
    std::vector<ComPtr<IXMLDOMNode>> m_nodes;
};

using DomNodeList = DomNodeCollection<IXMLDOMNodeList>;
using DomNamedNodeMap = DomNodeCollection<IXMLDOMNamedNodeMap>;

} // namespace velmora::platform
