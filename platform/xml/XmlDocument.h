// Owns one parsed libxml2 document.
#pragma once

#include <libxml/tree.h>

namespace velmora::platform {

class XmlDocument {
public:
    explicit XmlDocument(xmlDocPtr document = nullptr)
        : m_document(document)
    {
    }
    ~XmlDocument();
    XmlDocument(XmlDocument&& other) noexcept;
    XmlDocument& operator=(XmlDocument&&) = delete;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    xmlDocPtr get() const { return m_document; }
    // The document as the node at the top of its tree.
    xmlNodePtr node() const { return reinterpret_cast<xmlNodePtr>(m_document); }

private:
    xmlDocPtr m_document;
};

} // namespace velmora::platform
