// Reads the panel host's commands from its standard input on a thread of its own and hands each to the main
// thread as a message to the keeper window. The end of input, SIGTERM and SIGINT count as "quit".
#pragma once

#include <platform/window.h>
#include <string_view>
#include <thread>

class CommandReader {
public:
    // The message the keeper window receives; its first parameter is the panel message the command stands for.
    static constexpr UINT kCommandMessage = WM_APP + 1;

    // Blocks SIGTERM and SIGINT for the calling thread and every thread made after it, so that only the reader
    // hears them. Call first thing in main.
    static void blockStopSignals();

    explicit CommandReader(HWND keeperWindow);
    ~CommandReader();
    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

private:
    // The panel message of a command line, 0 for a line that is no command.
    static UINT panelMessageOf(std::string_view line);
    void run();
    // False once the command was "quit".
    bool handleLine(std::string_view line);
    void post(UINT panelMessage);

    HWND m_keeperWindow;
    std::thread m_thread;
};
