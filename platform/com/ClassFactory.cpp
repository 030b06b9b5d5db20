/*
 * Makes objects of a registered class by running its creator function. CreateInstance only
 * forwards to createWithCreator, so its checks apply equally to the class object and to direct
 * callers of the free function.
 */
#include "com/ClassFactory.h"

namespace velmora::platform {

HRESULT createWithCreator(ComClassCreator creator, IUnknown* outer, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    HRESULT result = creator(iid, object);
    if (FAILED(result)) {
        *object = nullptr;
        return result;
    }
    // A success code such as S_FALSE passes through unchanged when there is an object.
    return *object ? result : E_UNEXPECTED;
}

ClassFactory::ClassFactory(ComClassCreator creator)
    : m_creator(creator)
{
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    return createWithCreator(m_creator, outer, iid, object);
}

HRESULT ClassFactory::LockServer(BOOL lock)
{
    // The classes live in the platform library itself, which stays loaded.
    return S_OK;
}

} // namespace velmora::platform
