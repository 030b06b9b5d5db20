// velmora-device screenshot: the running main program's next frame as the user sees it, as a PNG file.
#include "device/DeviceCommand.h"
#include "present/PresentationClient.h"

#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace velmora::device {

namespace {

using velmora::platform::PresentationClient;
using velmora::platform::PresentReply;
using velmora::platform::PresentRequest;
using velmora::platform::PresentRequestKind;

constexpr const char* Usage = "  screenshot FILE.png      write the device screen of the running main program\n";
// The main program gives up after 4.5 s; this covers its answer.
constexpr std::chrono::milliseconds s_frameWait { 5000 };

// Nothing appears under the target name until the picture is complete: the frame goes to a
// temporary file, and each later step runs only while result is still ERROR_SUCCESS.
int run(const CommandContext& context)
{
    if (context.args.size() != 1 || context.args[0].empty()) return fail(std::string("usage:\n") + Usage);
    if (!requireDevice(context)) return 2;
    std::error_code error;
    std::filesystem::path target = std::filesystem::absolute(context.args[0], error);
    // A name that does not exist yet makes is_directory return false, so a new file passes; the
    // error that call sets is not looked at.
    if (error || std::filesystem::is_directory(target, error))
        return fail("screenshot: " + context.args[0] + " is no file name");
    std::string problem;
    // Connecting comes before the temporary file is made, so this early return has nothing to
    // delete.
    std::optional<PresentationClient> client = PresentationClient::connect(&problem);
    if (!client) {
        std::fprintf(stderr, "velmora-device: screenshot: %s\n", problem.c_str());
        return 1;
    }
    // Written beside the target and renamed, so a failed screenshot leaves no half file.
    std::string temporary = target.string() + ".XXXXXX";
    // mkostemp writes the chosen name over the six X in place, so from here on temporary holds the
    // real path that rename and unlink need.
    int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) return fail("screenshot: cannot write into " + target.parent_path().string());
    PresentRequest request;
    request.kind = PresentRequestKind::Screenshot;
    PresentReply reply;
    DWORD result = client->ask(request, s_frameWait, &reply, nullptr, descriptor);
    // The data is flushed before the rename, so that the target name is not given to a picture
    // still waiting to be written.
    if (result == ERROR_SUCCESS && fsync(descriptor) != 0) result = ERROR_WRITE_FAULT;
    close(descriptor);
    // The temporary file lies in the target's own folder, which keeps the rename within one file
    // system; an existing target is replaced in one step.
    if (result == ERROR_SUCCESS && std::rename(temporary.c_str(), target.c_str()) != 0) result = ERROR_WRITE_FAULT;
    if (result != ERROR_SUCCESS) {
        unlink(temporary.c_str());
        // The 5 s in this text repeats s_frameWait by hand, so the two change together.
        std::string reason = result == ERROR_TIMEOUT ? "the main program drew no frame within 5 s"
                                                     : PresentationClient::describe(result);
        std::fprintf(stderr, "velmora-device: screenshot: %s\n", reason.c_str());
        return 1;
    }
    std::printf("%s: %dx%d\n", target.c_str(), reply.width, reply.height);
    return 0;
}

const DeviceCommand command("screenshot", Usage, run);

} // namespace

} // namespace velmora::device
