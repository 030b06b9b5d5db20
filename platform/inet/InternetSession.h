// A session handle: the agent name and the way to the servers, shared by its connections.
#pragma once

#include <string>

#include "inet/InternetHandle.h"

namespace velmora::platform {

class InternetSession : public InternetHandle {
public:
    InternetSession(const InternetOptions& options, std::string agent, bool useEnvironmentProxy)
        : InternetHandle(options)
        , m_agent(std::move(agent))
        , m_useEnvironmentProxy(useEnvironmentProxy)
    {
    }

    const std::string& agent() const { return m_agent; }
    bool useEnvironmentProxy() const { return m_useEnvironmentProxy; }

private:
    const std::string m_agent;
    const bool m_useEnvironmentProxy;
};

}  // namespace velmora::platform
