// The device tool's end of a main program's presentation: finds the main program of the device (the process with
// the main window), connects to its socket and asks one request at a time.
#pragma once

#include "kernel/FileDescriptor.h"
#include "platform/window.h"
#include "present/PresentRequest.h"

#include <chrono>
#include <optional>
#include <string>

#ifndef ERROR_PIPE_NOT_CONNECTED
#define ERROR_PIPE_NOT_CONNECTED 233L
#endif

namespace velmora::platform {

class VELMORA_PLATFORM_API PresentationClient {
public:
    // None with the reason for the user when no main program runs on the device or its screen does not answer.
    static std::optional<PresentationClient> connect(std::string* problem);
    // The user's words for an error of ask.
    static std::string describe(DWORD error);

    HWND mainWindow() const { return m_mainWindow; }

    // Sends the request (with a descriptor attached when attached >= 0) and waits for its answer; ERROR_TIMEOUT
    // when none comes in time, else the answer's error. text receives the answer's text.
    DWORD ask(const PresentRequest& request, std::chrono::milliseconds wait, PresentReply* reply = nullptr,
        std::string* text = nullptr, int attached = -1);

private:
    PresentationClient(FileDescriptor connection, HWND mainWindow)
        : m_connection(std::move(connection))
        , m_mainWindow(mainWindow)
    {
    }

    FileDescriptor m_connection;
    HWND m_mainWindow;
};

} // namespace velmora::platform
