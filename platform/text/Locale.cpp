/*
 * Wraps newlocale() and freelocale(), and keeps one shared classic locale that is not freed.
 */
#include "text/Locale.h"

namespace velmora::platform {

Locale::Locale(int mask, const char* name)
    : m_handle(name != nullptr ? newlocale(mask, name, static_cast<locale_t>(nullptr)) : static_cast<locale_t>(nullptr))
{
}

Locale::~Locale()
{
    if (m_handle != static_cast<locale_t>(nullptr)) freelocale(m_handle);
}

locale_t Locale::classic()
{
    static const locale_t handle = [] {
        locale_t base = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        // On success newlocale() may reuse or free base, so base must not be touched afterwards;
        // on failure it stays valid and is returned instead.
        locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
        return unicode != static_cast<locale_t>(nullptr) ? unicode : base;
    }();
    return handle;
}

} // namespace velmora::platform
