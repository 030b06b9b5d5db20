// CoCreateInstance and CoGetClassObject over the class table.
#include "com/Apartment.h"
#include "com/ClassFactory.h"
#include "com/ClassTable.h"

#include <new>

namespace {

using velmora::platform::ComClassCreator;

// The creator of a class that can be served in the asked context, or the error that says why not.
HRESULT findCreator(REFCLSID classId, DWORD classContext, ComClassCreator& creator)
{
    // Checked before the class table, so a thread without COM gets this error even for an unknown
    // class.
    if (!velmora::platform::isComInitializedOnThisThread()) return CO_E_NOTINITIALIZED;
    creator = velmora::platform::ClassTable::instance().find(classId);
    // The in-process bit is enough, whatever other contexts are asked for with it; without it even
    // a known class counts as not registered.
    if (!creator || (classContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
    return S_OK;
}

} // namespace

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD classContext, REFIID iid, LPVOID* object)
{
    // The caller's pointer is cleared before anything else can fail, so a failed lookup leaves
    // null in it.
    if (!object) return E_POINTER;
    *object = nullptr;
    ComClassCreator creator = nullptr;
    HRESULT result = findCreator(classId, classContext, creator);
    if (FAILED(result)) return result;
    return velmora::platform::createWithCreator(creator, outer, iid, object);
}

HRESULT CoGetClassObject(REFCLSID classId, DWORD classContext, LPVOID serverInfo, REFIID iid, LPVOID* object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    ComClassCreator creator = nullptr;
    HRESULT result = findCreator(classId, classContext, creator);
    if (FAILED(result)) return result;
    auto* factory = new (std::nothrow) velmora::platform::ClassFactory(creator);
    if (!factory) return E_OUTOFMEMORY;
    result = factory->QueryInterface(iid, object);
    // Gives up the reference held since creation. After a successful query the caller's reference
    // keeps the factory alive; after a failed one this frees it.
    factory->Release();
    return result;
}
