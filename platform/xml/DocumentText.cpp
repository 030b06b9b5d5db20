#include "xml/DocumentText.h"

#include "platform/utf.h"
#include "xml/DocumentShaper.h"
#include "xml/XmlParserContext.h"

#include <climits>
#include <string>
#include <utility>

namespace velmora::platform {

namespace {

// No network, no loaded DTD, no entity substitution by libxml2 (DocumentShaper expands internal entities
// within its budget), no messages, and the declared encoding ignored: the text arrives as UTF-8 whatever the
// declaration says. libxml2's own limits stay on: nesting deeper than 256 elements is refused.
constexpr int s_parseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;

xmlExternalEntityLoader s_previousLoader = nullptr;

xmlParserInputPtr refusingLoader(const char* url, const char* id, xmlParserCtxtPtr context)
{
    if (XmlParserContext::isOwnContext(context)) return nullptr;
    return s_previousLoader ? s_previousLoader(url, id, context) : nullptr;
}

} // namespace

void prepareXmlLibrary()
{
    xmlInitParser();
    s_previousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(refusingLoader);
}

HRESULT parseDocumentText(std::wstring_view text, std::shared_ptr<const XmlDocument>& document)
{
    std::string bytes = toUtf8(text);
    if (bytes.size() > INT_MAX) return S_FALSE;
    XmlParserContext context;
    if (!context.get()) return E_OUTOFMEMORY;
    XmlDocument parsed(xmlCtxtReadMemory(
        context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8", s_parseOptions));
    if (!parsed.get()) return context.get()->errNo == XML_ERR_NO_MEMORY ? E_OUTOFMEMORY : S_FALSE;
    if (HRESULT shaped = DocumentShaper(parsed.get()).shape(); shaped != S_OK) return shaped;
    document = std::make_shared<const XmlDocument>(std::move(parsed));
    return S_OK;
}

} // namespace velmora::platform
