#include "xml/XmlParserContext.h"

namespace velmora::platform {

namespace {

// The address marks contexts made here; libxml2 leaves a context's private pointer to its user.
const int s_contextMark = 0;

void ignoreError(void*, xmlErrorPtr) { }

} // namespace

XmlParserContext::XmlParserContext()
    : m_context(xmlNewParserCtxt())
{
    if (!m_context) return;
    m_context->_private = const_cast<int*>(&s_contextMark);
    // Errors and warnings of this context go here instead of to stderr; the caller only learns whether the
    // text was well-formed.
    m_context->sax->serror = ignoreError;
}

XmlParserContext::~XmlParserContext()
{
    if (m_context) xmlFreeParserCtxt(m_context);
}

bool XmlParserContext::isOwnContext(xmlParserCtxtPtr context)
{
    return context && context->_private == &s_contextMark;
}

} // namespace velmora::platform
