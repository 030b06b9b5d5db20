/*
 * Keeps one process-wide map from class ids to creators, which the free register and unregister
 * functions reach through instance(). add, remove and find each hold the mutex for the whole map
 * operation. find returns the creator without running it, so no creator runs under this lock.
 */
#include "com/ClassTable.h"

namespace velmora::platform {

ClassTable& ClassTable::instance()
{
    static ClassTable* s_table = new ClassTable;
    return *s_table;
}

HRESULT ClassTable::add(REFCLSID classId, ComClassCreator creator)
{
    if (!creator) return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    // Registering an id again replaces its creator and reports S_FALSE, which still counts as
    // success.
    auto [entry, added] = m_creators.insert_or_assign(classId, creator);
    return added ? S_OK : S_FALSE;
}

HRESULT ClassTable::remove(REFCLSID classId)
{
    std::lock_guard lock(m_mutex);
    return m_creators.erase(classId) > 0 ? S_OK : S_FALSE;
}

ComClassCreator ClassTable::find(REFCLSID classId) const
{
    std::lock_guard lock(m_mutex);
    auto entry = m_creators.find(classId);
    return entry == m_creators.end() ? nullptr : entry->second;
}

HRESULT registerComClass(REFCLSID classId, ComClassCreator creator)
{
    return ClassTable::instance().add(classId, creator);
}

HRESULT unregisterComClass(REFCLSID classId)
{
    return ClassTable::instance().remove(classId);
}

} // namespace velmora::platform
