/*
 * Passes stylus and key events on to the window system's router, using m_pressed to drop moves and
 * releases that have no press before them; keys and characters carry the main window along and are
 * not filtered.
 */
#include "present/DeviceInput.h"

#include "window/InputRouter.h"

namespace velmora::platform {

void DeviceInput::stylusDown(POINT point)
{
    m_pressed = true;
    InputRouter::pointer(PointerAction::Down, point);
}

void DeviceInput::stylusMove(POINT point)
{
    if (m_pressed) InputRouter::pointer(PointerAction::Move, point);
}

void DeviceInput::stylusUp(POINT point)
{
    if (!m_pressed) return;
    m_pressed = false;
    InputRouter::pointer(PointerAction::Up, point);
}

void DeviceInput::keyDown(UINT virtualKey)
{
    InputRouter::key(m_mainWindow, virtualKey, true);
}

void DeviceInput::keyUp(UINT virtualKey)
{
    InputRouter::key(m_mainWindow, virtualKey, false);
}

void DeviceInput::character(wchar_t unit)
{
    InputRouter::character(m_mainWindow, unit);
}

} // namespace velmora::platform
