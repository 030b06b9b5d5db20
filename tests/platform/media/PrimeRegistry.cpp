// Scans the GStreamer plugins once into the registry file GST_REGISTRY names.
#include <gst/gst.h>

int main()
{
    return gst_init_check(nullptr, nullptr, nullptr) ? 0 : 1;
}
