/*
 * Runs a test program as a child process and hands out its output lines in order. Lines read while
 * looking for another one wait in m_lines, and both reading methods serve that store before they
 * ask the process for more. The destructor ends the child too, so a test may leave without calling
 * finish().
 */
#include "ChildProgram.h"

#include <sys/wait.h>

#include <algorithm>

namespace velmora::test {

namespace {
constexpr std::chrono::seconds kEndingGrace { 20 };
}

ChildProgram::ChildProgram(const std::vector<std::string>& argv)
    : m_child(argv)
{
}

ChildProgram::~ChildProgram()
{
    finish();
}

std::optional<std::vector<std::string>> ChildProgram::linesThrough(
    const std::string& last, std::chrono::milliseconds wait)
{
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto found = std::find(m_lines.begin(), m_lines.end(), last);
        if (found != m_lines.end()) {
            std::vector<std::string> taken(m_lines.begin(), found + 1);
            m_lines.erase(m_lines.begin(), found + 1);
            return taken;
        }
        // The wait covers the whole search, so each further line gets only the time that is left.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        std::optional<std::string> line = m_child.nextLine(left);
        if (!line) return std::nullopt;
        m_lines.push_back(*line);
    }
}

std::optional<std::string> ChildProgram::nextLine(std::chrono::milliseconds wait)
{
    if (m_lines.empty()) return m_child.nextLine(wait);
    std::string line = m_lines.front();
    m_lines.erase(m_lines.begin());
    return line;
}

int ChildProgram::finish()
{
    int status = m_child.finish(kEndingGrace);
    // A death by signal is reported as a shell does: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace velmora::test
