// velmora-device scene: the visible nodes of the running main program's scene, as its UI thread drew them last,
// one line each from the back to the front: class, rectangle on the device screen, layer, alpha and image name.
#include "device/DeviceCommand.h"
#include "gl/SceneClient.h"

#include <cstdio>

namespace velmora::device {

namespace {

constexpr const char* Usage
    = "  scene                    the visible nodes of the main program's screen, back to front:\n"
      "                           class, left,top,right,bottom, layer, alpha, image\n";
// The UI thread answers at its next frame; a program that is starting may take a while to draw its first.
constexpr std::chrono::milliseconds s_answerWait { 5000 };

int run(const CommandContext& context)
{
    if (!context.args.empty()) return fail(std::string("usage:\n") + Usage);
    if (!requireDevice(context)) return 2;
    std::string listing;
    std::string problem;
    if (!velmora::platform::SceneClient::ask(s_answerWait, &listing, &problem)) {
        std::fprintf(stderr, "velmora-device: scene: %s\n", problem.c_str());
        return 1;
    }
    std::fputs(listing.c_str(), stdout);
    return 0;
}

const DeviceCommand command("scene", Usage, run);

} // namespace

} // namespace velmora::device
