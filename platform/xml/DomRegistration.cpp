// Puts the document class into the process's class table when the platform library is loaded.
#include "platform/comobject.h"
#include "platform/xmldom.h"
#include "xml/DocumentText.h"
#include "xml/DomDocument.h"

namespace velmora::platform {

namespace {

struct DomRegistration {
    DomRegistration()
    {
        prepareXmlLibrary();
        registerComClass(CLSID_DOMDocument, &createComObject<DomDocument>);
    }
};

const DomRegistration s_registration;

} // namespace

} // namespace velmora::platform
