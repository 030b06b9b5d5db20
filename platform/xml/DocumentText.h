// Reading a document from wide text with libxml2, and the one place where libxml2's answers become results.
#pragma once

#include "platform/types.h"
#include "xml/XmlDocument.h"

#include <memory>
#include <string_view>

namespace velmora::platform {

// S_OK and the shaped document (DocumentShaper); S_FALSE when the text is not a well-formed document or its
// entities grow too large; E_OUTOFMEMORY. May throw std::bad_alloc.
HRESULT parseDocumentText(std::wstring_view text, std::shared_ptr<const XmlDocument>& document);

// Sets up libxml2 for the process: initialised once, and no external entity or DTD is ever fetched for a
// document parsed here (libxml2's options already keep them unread; the loader is the second fence).
void prepareXmlLibrary();

} // namespace velmora::platform
