/*
 * Switches LeakSanitizer's tracking off for the calling thread while an object lives, in
 * address-sanitized builds; otherwise it does nothing.
 */
#include "platform/gl.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace velmora::platform {

GlDriverAllocations::GlDriverAllocations()
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
}

GlDriverAllocations::~GlDriverAllocations()
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}

} // namespace velmora::platform
