// The names the plug-in and the main program meet by.
#pragma once

// Held by the plug-in while it is loaded; the main program runs only while it exists.
constexpr const wchar_t* kPanelMutexName = L"ZURIZEZAZEDEVUDURO";
// The class of the main program's window, which the plug-in finds it by.
constexpr const wchar_t* kMainWindowClassName = L"RvAutomotivePanelWindowStandalone";
// The class of the panel host's own window.
constexpr const wchar_t* kPanelKeeperClassName = L"PANELKEEPER";
