/*
 * Forwards the GL display's calls to the one Presentation instance, which holds the state and does
 * the locking. Nothing is kept or checked here, so a rule about windows or frames belongs in
 * Presentation.
 */
#include "present/PresentationSurface.h"

#include "present/Presentation.h"

namespace velmora::platform {

std::optional<NativeSurface> PresentationSurface::nativeSurface(HWND window)
{
    return Presentation::instance().nativeSurface(window);
}

void PresentationSurface::attach(HWND window)
{
    Presentation::instance().attach(window);
}

void PresentationSurface::detach(HWND window)
{
    Presentation::instance().detach(window);
}

bool PresentationSurface::frameWanted(HWND window)
{
    return Presentation::instance().frameWanted(window);
}

void PresentationSurface::submitFrame(HWND window, const FrameImage& frame)
{
    Presentation::instance().submitFrame(window, frame);
}

} // namespace velmora::platform
