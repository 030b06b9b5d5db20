/*
 * Frees the libxml2 tree exactly once, because a move leaves its source null.
 */
#include "xml/XmlDocument.h"

#include <utility>

namespace velmora::platform {

XmlDocument::~XmlDocument()
{
    if (m_document) xmlFreeDoc(m_document);
}

XmlDocument::XmlDocument(XmlDocument&& other) noexcept
    : m_document(std::exchange(other.m_document, nullptr))
{
}

} // namespace velmora::platform
