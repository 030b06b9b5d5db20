// The main program's end of `velmora-device scene`: the UI thread that draws the scene answers the requests
// itself, at the start of a frame, so no other thread ever looks at the scene graph. It listens at
// "<runtime folder>/scene/screen-<pid>.socket" (a sequenced-packet socket that only the device's user may use);
// nothing here ever blocks: a request that cannot be read or answered at once loses its connection.
#pragma once

#include "kernel/FileDescriptor.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace velmora::platform {

class SceneServer {
public:
    // None without a runtime folder or when the socket cannot be made.
    static std::unique_ptr<SceneServer> open();
    ~SceneServer();
    SceneServer(const SceneServer&) = delete;
    SceneServer& operator=(const SceneServer&) = delete;

    // Takes new connections and their requests; whether any request waits for an answer.
    bool wanted();
    // Sends the text to every waiting request, then closes their connections.
    void answer(std::string_view text);

    static std::filesystem::path folderIn(const std::filesystem::path& runtimeFolder);

private:
    static constexpr size_t s_mostConnections = 16;

    struct Connection {
        FileDescriptor socket;
        bool asked = false;
    };

    SceneServer(std::filesystem::path folder, FileDescriptor listening);
    void accept();
    // False when the connection is to be closed.
    static bool receive(Connection& connection);
    static bool send(const Connection& connection, std::string_view text);

    std::filesystem::path m_folder;
    FileDescriptor m_listening;
    std::vector<Connection> m_connections;
};

} // namespace velmora::platform
