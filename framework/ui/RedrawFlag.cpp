/*
 * Holds one atomic flag, so setting, reading and taking it need no lock between threads.
 */
#include "framework/ui/RedrawFlag.h"

#include <atomic>

namespace {

std::atomic<bool> s_redrawNeeded { false };

} // namespace

void setRedrawNeeded(bool needed)
{
    s_redrawNeeded.store(needed);
}

bool isRedrawNeeded()
{
    return s_redrawNeeded.load();
}

bool takeRedrawNeeded()
{
    return s_redrawNeeded.exchange(false);
}
