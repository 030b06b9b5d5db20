// The application object of the contacts store: log-on reads the store once, every object handed out after
// that works on what was read.
#pragma once

#include "pim/ContactSnapshot.h"
#include "platform/comobject.h"

#include <mutex>

namespace velmora::platform {

class PimApplication final : public ComObject<IPOutlookApp> {
public:
    PimApplication() = default;

    HRESULT Logon(LONG window) override;
    HRESULT Logoff() override;
    HRESULT GetDefaultFolder(int folderKind, IFolder** folder) override;
    HRESULT GetItemFromOid(CEOID oid, IUnknown** item) override;

private:
    std::shared_ptr<const ContactSnapshot> snapshot();

    std::mutex m_lock;
    std::shared_ptr<const ContactSnapshot> m_snapshot;
};

} // namespace velmora::platform
