// A connection handle: one server of a session. Nothing goes over the network until a request is sent.
#pragma once

#include <memory>
#include <string>

#include "inet/InternetSession.h"

namespace velmora::platform {

class InternetConnection : public InternetHandle {
public:
    InternetConnection(std::shared_ptr<const InternetSession> session, std::string host, WORD port)
        : InternetHandle(session->options())
        , m_session(std::move(session))
        , m_host(std::move(host))
        , m_port(port)
    {
    }

    const InternetSession& session() const { return *m_session; }
    const std::string& host() const { return m_host; }
    // 0 for the default port of the request's scheme.
    WORD port() const { return m_port; }

private:
    const std::shared_ptr<const InternetSession> m_session;
    const std::string m_host;
    const WORD m_port;
};

}  // namespace velmora::platform
