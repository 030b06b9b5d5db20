// The contacts folder's items: the store's contacts as they were at log-on, counted from 1.
#pragma once

#include "pim/ContactSnapshot.h"
#include "platform/comobject.h"

namespace velmora::platform {

class ContactItems final : public ComObject<IPOutlookItemCollection> {
public:
    static IPOutlookItemCollection* create(std::shared_ptr<const ContactSnapshot> snapshot);

    HRESULT get_Count(int* count) override;
    HRESULT Item(int index, IUnknown** item) override;

private:
    explicit ContactItems(std::shared_ptr<const ContactSnapshot> snapshot)
        : m_snapshot(std::move(snapshot))
    {
    }

    std::shared_ptr<const ContactSnapshot> m_snapshot;
};

} // namespace velmora::platform
