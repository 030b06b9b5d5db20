// Owns one libxml2 parser context, set up so that nothing it parses reaches the console.
#pragma once

#include <libxml/parser.h>

namespace velmora::platform {

class XmlParserContext {
public:
    XmlParserContext();
    ~XmlParserContext();
    XmlParserContext(const XmlParserContext&) = delete;
    XmlParserContext& operator=(const XmlParserContext&) = delete;

    // Null when memory ran out.
    xmlParserCtxtPtr get() const { return m_context; }
    // Tells the entity loader that a request comes from one of these contexts.
    static bool isOwnContext(xmlParserCtxtPtr context);

private:
    xmlParserCtxtPtr m_context;
};

} // namespace velmora::platform
