/*
 * Runs the listening socket and its connections inside the caller's poll loop. addDescriptors
 * lists what to wait for, and handle takes the same list back, accepts new peers and passes
 * complete requests to the handler. The handler answers through reply, at once or later, naming
 * the connection by its descriptor number. A connection ends through close, which tells the
 * handler too.
 */
#include "present/RequestServer.h"

#include "present/PresentSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

RequestServer::RequestServer(std::filesystem::path folder, Handler& handler)
    : m_folder(std::move(folder))
    , m_handler(handler)
    , m_listening(PresentSocket::listen(m_folder, getpid()))
{
}

RequestServer::~RequestServer()
{
    // Without a successful listen there is no socket of this process to remove.
    if (m_listening.valid()) PresentSocket::remove(m_folder, getpid());
}

void RequestServer::addDescriptors(std::vector<pollfd>& descriptors) const
{
    if (m_listening.valid()) descriptors.push_back(pollfd { m_listening.get(), POLLIN, 0 });
    for (const FileDescriptor& connection : m_connections)
        descriptors.push_back(pollfd { connection.get(), POLLIN, 0 });
}

void RequestServer::handle(const std::vector<pollfd>& descriptors)
{
    for (const pollfd& entry : descriptors) {
        if (entry.revents == 0) continue;
        if (entry.fd == m_listening.get()) {
            accept();
            continue;
        }
        // The list was made before the poll, and a failed reply to an earlier entry may have
        // closed this connection since.
        bool ours = std::any_of(m_connections.begin(), m_connections.end(),
            [&entry](const FileDescriptor& connection) { return connection.get() == entry.fd; });
        if (!ours) continue;
        // POLLIN is tested first, so a request sent just before the peer hung up is still read.
        if (entry.revents & POLLIN)
            receive(entry.fd);
        else
            close(entry.fd);
    }
}

void RequestServer::accept()
{
    for (;;) {
        FileDescriptor connection(accept4(m_listening.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.valid()) return;
        // A refused peer has already been accepted and is dropped with the local descriptor; with
        // 16 connections open, the 17th ends here.
        if (m_connections.size() >= s_mostConnections || !PresentSocket::peerIsOwnUser(connection.get())) continue;
        m_connections.push_back(std::move(connection));
    }
}

void RequestServer::receive(int connection)
{
    PresentRequest request;
    FileDescriptor attached;
    ssize_t got = PresentSocket::receive(connection, &request, sizeof request, attached);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // A request is one packet of exact size. A peer that has closed gives 0 bytes and ends here
    // too.
    if (got != static_cast<ssize_t>(sizeof request) || request.magic != PresentRequest::s_magic) {
        close(connection);
        return;
    }
    m_handler.request(connection, request, std::move(attached));
}

void RequestServer::reply(int connection, const PresentReply& reply, std::string_view text)
{
    PresentReply header = reply;
    header.textLength = static_cast<std::uint32_t>(std::min<size_t>(text.size(), PresentReply::s_largestText));
    std::vector<char> packet(sizeof header + header.textLength);
    std::memcpy(packet.data(), &header, sizeof header);
    std::copy_n(text.begin(), header.textLength, packet.begin() + sizeof header);
    if (!PresentSocket::send(connection, packet.data(), packet.size())) close(connection);
}

void RequestServer::close(int connection)
{
    // The handler is told while the descriptor is still open, so its number cannot yet belong to a
    // new connection.
    m_handler.closed(connection);
    std::erase_if(m_connections, [connection](const FileDescriptor& entry) { return entry.get() == connection; });
}

} // namespace velmora::platform
