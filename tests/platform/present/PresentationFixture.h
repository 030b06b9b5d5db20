// A device with a stand-in main program (present-test-window) and the device tool to talk to its screen.
#pragma once

#include "ChildProgram.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

class PresentationFixture : public ::testing::Test {
protected:
    void SetUp() override;

    // Starts the stand-in with its options and waits until its window is there.
    std::unique_ptr<ChildProgram> startMainProgram(const std::vector<std::string>& options = {});
    // The same with a menu bar whose left and right labels are set (one of them grey when grey is "left" or
    // "right").
    std::unique_ptr<ChildProgram> startWithSoftKeys(const std::string& left, const std::string& right,
        const std::string& grey = "", const std::vector<std::string>& options = {});
    // Posts a mark to the main window behind everything queued before and returns what it printed up to it.
    std::vector<std::string> linesBeforeMark(ChildProgram& program);
    // The device tool with both of its outputs in out.
    static int tool(const std::vector<std::string>& args, std::string* out = nullptr);
    // The processor time the process used so far, in seconds.
    static double processorSeconds(pid_t processId);

    TempDevice m_device;
    unsigned m_marks = 0;

private:
    std::vector<std::string> linesBeforeOneMark(ChildProgram& program);
};

} // namespace velmora::test
