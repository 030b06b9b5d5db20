// The presentation's end of the device tool's socket: accepts connections of the device's user and hands each
// well-formed request on; a connection that sends anything else is closed. Used by the presentation thread only.
#pragma once

#include "kernel/FileDescriptor.h"
#include "present/PresentRequest.h"

#include <filesystem>
#include <poll.h>
#include <string_view>
#include <vector>

namespace velmora::platform {

class RequestServer {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // attached: the descriptor that came with the request, if any.
        virtual void request(int connection, const PresentRequest& request, FileDescriptor attached) = 0;
        virtual void closed(int connection) = 0;
    };

    // Listens at this process's socket in the folder; valid() tells whether that worked.
    RequestServer(std::filesystem::path folder, Handler& handler);
    ~RequestServer();
    RequestServer(const RequestServer&) = delete;
    RequestServer& operator=(const RequestServer&) = delete;

    bool valid() const { return m_listening.valid(); }
    void addDescriptors(std::vector<pollfd>& descriptors) const;
    void handle(const std::vector<pollfd>& descriptors);
    // A failed reply closes the connection (the handler hears of it).
    void reply(int connection, const PresentReply& reply, std::string_view text = {});

private:
    static constexpr size_t s_mostConnections = 16;

    void accept();
    void receive(int connection);
    void close(int connection);

    std::filesystem::path m_folder;
    Handler& m_handler;
    FileDescriptor m_listening;
    std::vector<FileDescriptor> m_connections;
};

} // namespace velmora::platform
