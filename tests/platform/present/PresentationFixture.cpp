#include "PresentationFixture.h"

#include "platform/device/DeviceToolRun.h"
#include "platform/window.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace velmora::test {

void PresentationFixture::SetUp()
{
    // Headless unless a test starts its own X server.
    unsetenv("DISPLAY");
}

std::unique_ptr<ChildProgram> PresentationFixture::startMainProgram(const std::vector<std::string>& options)
{
    std::vector<std::string> argv { std::string(VELMORA_TEST_BIN_DIR) + "/present-test-window" };
    argv.insert(argv.end(), options.begin(), options.end());
    auto program = std::make_unique<ChildProgram>(argv);
    if (!program->linesThrough("ready")) ADD_FAILURE() << "the stand-in main program did not start";
    return program;
}

std::unique_ptr<ChildProgram> PresentationFixture::startWithSoftKeys(
    const std::string& left, const std::string& right, const std::string& grey, const std::vector<std::string>& more)
{
    m_device.write("Program Files/Velmora/UIResource.dll",
        "resource-library 1\nmenu 101\nitem 40001 Left\nitem 40002 Right\nend\n");
    std::vector<std::string> options { "--menu", "\\Program Files\\Velmora\\UIResource.dll", "--left", left, "--right",
        right };
    if (!grey.empty()) options.insert(options.end(), { "--grey", grey });
    options.insert(options.end(), more.begin(), more.end());
    return startMainProgram(options);
}

std::vector<std::string> PresentationFixture::linesBeforeMark(ChildProgram& program)
{
    // A message that the program posts to itself while handling input (the soft-key strip's WM_COMMAND after
    // its button-up) may queue behind the first mark; a second mark, posted once the first was handled,
    // comes after it.
    std::vector<std::string> lines = linesBeforeOneMark(program);
    std::vector<std::string> later = linesBeforeOneMark(program);
    lines.insert(lines.end(), later.begin(), later.end());
    return lines;
}

std::vector<std::string> PresentationFixture::linesBeforeOneMark(ChildProgram& program)
{
    unsigned mark = ++m_marks;
    HWND main = FindWindowW(L"RvAutomotivePanelWindowStandalone", nullptr);
    EXPECT_NE(main, nullptr);
    EXPECT_TRUE(PostMessageW(main, WM_APP + 1, mark, 0));
    std::optional<std::vector<std::string>> lines = program.linesThrough("MARK " + std::to_string(mark));
    if (!lines) {
        ADD_FAILURE() << "the main program did not reach mark " << mark;
        return {};
    }
    lines->pop_back();
    return *lines;
}

int PresentationFixture::tool(const std::vector<std::string>& args, std::string* out)
{
    std::string ignored;
    return runDeviceToolWithErrors(args, out ? out : &ignored);
}

double PresentationFixture::processorSeconds(pid_t processId)
{
    std::ifstream file("/proc/" + std::to_string(processId) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the name in parentheses: state is the third, user and system time the 14th and 15th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) user = std::stoull(field);
        if (index == 15) system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace velmora::test
