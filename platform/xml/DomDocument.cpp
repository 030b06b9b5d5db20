/*
 * Holds the current tree and replaces it on each load. Node properties go through a reader built
 * anew for each call, so they reflect whatever is loaded at that moment, or a null node when
 * nothing is.
 */
#include "xml/DomDocument.h"

#include "xml/DocumentText.h"
#include "xml/DomNode.h"
#include "xml/OutOfMemory.h"

#include <string_view>

namespace velmora::platform {

DomNodeReader DomDocument::reader() const
{
    return DomNodeReader(m_document, m_document ? m_document->node() : nullptr);
}

HRESULT DomDocument::get_documentElement(IXMLDOMNode** element)
{
    if (!element) return E_POINTER;
    *element = nullptr;
    xmlNodePtr root = m_document ? xmlDocGetRootElement(m_document->get()) : nullptr;
    if (!root) return S_FALSE;
    *element = DomNode::create(m_document, root).detach();
    return *element ? S_OK : E_OUTOFMEMORY;
}

HRESULT DomDocument::get_async(VARIANT_BOOL* async)
{
    if (!async) return E_POINTER;
    *async = m_async;
    return S_OK;
}

HRESULT DomDocument::put_async(VARIANT_BOOL async)
{
    // Any nonzero value is stored as VARIANT_TRUE, so 1 reads back as -1. Loading does not consult
    // it.
    m_async = async ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DomDocument::loadXML(BSTR text, VARIANT_BOOL* loaded)
{
    // Dropped before parsing, so a failed load leaves the document empty; nodes handed out earlier
    // keep the old tree alive.
    m_document.reset();
    std::shared_ptr<const XmlDocument> parsed;
    HRESULT result = failOnOutOfMemory(
        [&] { return parseDocumentText(std::wstring_view(text ? text : L"", SysStringLen(text)), parsed); });
    if (result == S_OK) m_document = std::move(parsed);
    if (loaded) *loaded = result == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
    return result;
}

} // namespace velmora::platform
