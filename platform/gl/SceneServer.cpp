/*
 * Answers requests for the scene text without a thread of its own. The owner calls wanted, which
 * accepts connections and reads their requests, and when it returns true calls answer with the
 * text. m_connections carries the state between the two calls: a connection stays there until it
 * is answered, fails or sends something wrong.
 */
#include "gl/SceneServer.h"

#include "gl/SceneRequest.h"
#include "platform/device.h"
#include "present/PresentSocket.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace velmora::platform {

std::filesystem::path SceneServer::folderIn(const std::filesystem::path& runtimeFolder)
{
    return runtimeFolder / "scene";
}

std::unique_ptr<SceneServer> SceneServer::open()
{
    std::optional<std::filesystem::path> runtime = runtimeFolder();
    if (!runtime) return nullptr;
    std::filesystem::path folder = folderIn(*runtime);
    std::error_code error;
    // The error_code overload reports a failure without throwing; the listen below decides whether
    // open succeeds.
    std::filesystem::create_directories(folder, error);
    FileDescriptor listening = PresentSocket::listen(folder, getpid());
    if (!listening.valid()) return nullptr;
    // The constructor is private, out of reach of make_unique.
    return std::unique_ptr<SceneServer>(new SceneServer(std::move(folder), std::move(listening)));
}

SceneServer::SceneServer(std::filesystem::path folder, FileDescriptor listening)
    : m_folder(std::move(folder))
    , m_listening(std::move(listening))
{
}

SceneServer::~SceneServer()
{
    PresentSocket::remove(m_folder, getpid());
}

bool SceneServer::wanted()
{
    accept();
    std::erase_if(m_connections, [](Connection& connection) { return !receive(connection); });
    return std::any_of(
        m_connections.begin(), m_connections.end(), [](const Connection& connection) { return connection.asked; });
}

void SceneServer::accept()
{
    for (;;) {
        FileDescriptor socket(accept4(m_listening.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!socket.valid()) return;
        // A refused peer is dropped and the loop goes on with the next one in the queue.
        if (m_connections.size() >= s_mostConnections || !PresentSocket::peerIsOwnUser(socket.get())) continue;
        m_connections.push_back(Connection { std::move(socket) });
    }
}

bool SceneServer::receive(Connection& connection)
{
    // Nothing more is read from a connection once its request is in.
    if (connection.asked) return true;
    SceneRequest request;
    FileDescriptor unwanted;
    ssize_t got = PresentSocket::receive(connection.socket.get(), &request, sizeof request, unwanted);
    // No packet yet is no failure; the connection is tried again at the next call of wanted.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (got != static_cast<ssize_t>(sizeof request) || request.magic != SceneRequest::s_magic) return false;
    connection.asked = true;
    return true;
}

bool SceneServer::send(const Connection& connection, std::string_view text)
{
    text = text.substr(0, SceneAnswer::s_longestText);
    SceneAnswer answer;
    // Taken after the cut to s_longestText, so the announced length equals the bytes that are to
    // follow.
    answer.length = static_cast<std::uint32_t>(text.size());
    if (!PresentSocket::send(connection.socket.get(), &answer, sizeof answer)) return false;
    while (!text.empty()) {
        std::string_view packet = text.substr(0, SceneRequest::s_largestPacket);
        if (!PresentSocket::send(connection.socket.get(), packet.data(), packet.size())) return false;
        text.remove_prefix(packet.size());
    }
    return true;
}

void SceneServer::answer(std::string_view text)
{
    // One answer a connection; one that cannot take it at once is closed all the same.
    std::erase_if(m_connections, [text](const Connection& connection) {
        // Connections without a request stay open for a later round.
        if (!connection.asked) return false;
        send(connection, text);
        return true;
    });
}

} // namespace velmora::platform
