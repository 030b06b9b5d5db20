// The head of an HTTP answer, collected line by line as it arrives.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::platform {

class ResponseHeaders {
public:
    // A header line without its line ending. A status line starts a new head, so the heads of interim answers
    // (100 Continue and the like) are replaced by the final one. True once the final head is complete.
    bool addLine(std::string_view line);

    int statusCode() const { return m_statusCode; }
    const std::string& statusText() const { return m_statusText; }
    // The status line and header lines, each ended by CR LF, then an empty line.
    const std::string& raw() const { return m_raw; }
    // The value of the index-th header of that name (compared without regard to case); false when there is none.
    bool find(std::string_view name, std::size_t index, std::string& value) const;

private:
    void startHead(std::string_view statusLine);
    void addField(std::string_view line);

    int m_statusCode = -1;
    std::string m_statusText;
    std::string m_raw;
    std::vector<std::pair<std::string, std::string>> m_fields;
};

}  // namespace velmora::platform
