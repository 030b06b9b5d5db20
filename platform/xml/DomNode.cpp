/*
 * Makes the COM object for one tree node, handing it a share of the document that keeps the node
 * pointer valid.
 */
#include "xml/DomNode.h"

#include <new>

namespace velmora::platform {

ComPtr<IXMLDOMNode> DomNode::create(std::shared_ptr<const XmlDocument> document, xmlNodePtr node)
{
    return ComPtr<IXMLDOMNode>::adopt(new (std::nothrow) DomNode(std::move(document), node));
}

} // namespace velmora::platform
