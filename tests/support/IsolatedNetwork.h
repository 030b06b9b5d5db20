// Runs a check in a child process that has a network of its own: only the loopback interface, up, with
// 127.0.0.1 and the extra IPv4 addresses given. Nothing it does can reach another machine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

// The check's result; nullopt when this machine does not let the test make a network namespace (then skip).
// A child that crashes or cannot set the network up fails the test with an exception.
std::optional<bool> runInIsolatedNetwork(
    const std::vector<std::string>& extraAddresses, const std::function<bool()>& check);

}  // namespace velmora::test
