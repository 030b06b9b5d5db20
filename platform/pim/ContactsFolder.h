// The one folder of the store: the contacts.
#pragma once

#include "pim/ContactSnapshot.h"
#include "platform/comobject.h"

namespace velmora::platform {

// Holds no contacts of its own, only a share in the snapshot, so collections obtained from it stay
// valid after the folder is released.
class ContactsFolder final : public ComObject<IFolder> {
public:
    static IFolder* create(std::shared_ptr<const ContactSnapshot> snapshot);

    HRESULT get_Items(IPOutlookItemCollection** items) override;

private:
    explicit ContactsFolder(std::shared_ptr<const ContactSnapshot> snapshot)
        : m_snapshot(std::move(snapshot))
    {
    }

    // Const, as the same snapshot is read by the collections made from it.
    std::shared_ptr<const ContactSnapshot> m_snapshot;
};

} // namespace velmora::platform
