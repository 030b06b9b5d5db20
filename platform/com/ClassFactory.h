// The class object that CoGetClassObject hands out for a registered class.
#pragma once

#include "platform/comobject.h"

namespace velmora::platform {

class ClassFactory final : public ComObject<IClassFactory> {
public:
    explicit ClassFactory(ComClassCreator creator);

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    ComClassCreator m_creator;
};

// The one path by which an object of a registered class is made: aggregation refused, the out pointer null on
// every failure, and a creator that claims success without an object treated as a failure.
HRESULT createWithCreator(ComClassCreator creator, IUnknown* outer, REFIID iid, void** object);

} // namespace velmora::platform
