// velmora-device softkeys: the two soft-key labels of the running main program, as its menu bar shows them.
#include "device/DeviceCommand.h"
#include "present/PresentationClient.h"

#include <cstdio>
#include <sstream>

namespace velmora::device {

namespace {

using velmora::platform::PresentationClient;
using velmora::platform::PresentRequest;
using velmora::platform::PresentRequestKind;

constexpr const char* Usage = "  softkeys                 the soft-key labels and whether each is enabled or grey\n";
constexpr std::chrono::milliseconds s_answerWait { 2000 };
// Names for the first two lines of the answer; later ones are numbered from 3.
constexpr const char* s_sides[] = { "left", "right" };

int run(const CommandContext& context)
{
    if (!context.args.empty()) return fail(std::string("usage:\n") + Usage);
    if (!requireDevice(context)) return 2;
    std::string problem;
    std::optional<PresentationClient> client = PresentationClient::connect(&problem);
    if (!client) {
        std::fprintf(stderr, "velmora-device: softkeys: %s\n", problem.c_str());
        return 1;
    }
    PresentRequest request;
    request.kind = PresentRequestKind::SoftKeys;
    std::string text;
    // Only the text of the answer is wanted, so no reply structure is passed.
    if (DWORD error = client->ask(request, s_answerWait, nullptr, &text); error != ERROR_SUCCESS) {
        std::fprintf(stderr, "velmora-device: softkeys: %s\n", PresentationClient::describe(error).c_str());
        return 1;
    }
    // An empty answer is a valid state and not a failure, hence the exit code 0.
    if (text.empty()) {
        std::printf("no soft keys\n");
        return 0;
    }
    // Each line of the answer is "state<TAB>label" for one button, left to right.
    std::istringstream lines(text);
    std::string line;
    // The index counts lines, so the order of the answer alone decides which side a label is
    // printed for.
    for (size_t index = 0; std::getline(lines, line); ++index) {
        size_t tab = line.find('\t');
        // Index 0 gives "left", 1 gives "right", and a third line, index 2, gives "button3".
        std::string side = index < 2 ? s_sides[index] : "button" + std::to_string(index + 1);
        // A first line "grey<TAB>Back" prints as "left grey Back". Without a tab, substr(0, npos)
        // takes the whole line as the state and the label stays empty. The temporary strings live
        // until printf returns, so their c_str() pointers hold for the call.
        std::printf("%s %s %s\n", side.c_str(), line.substr(0, tab).c_str(),
            tab == std::string::npos ? "" : line.substr(tab + 1).c_str());
    }
    return 0;
}

const DeviceCommand command("softkeys", Usage, run);

} // namespace

} // namespace velmora::device
