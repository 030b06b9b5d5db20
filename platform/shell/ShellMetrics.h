// The strips the shell keeps on the device screen: the status strip at the top and the soft-key strip, where the
// menu bar lies, at the bottom. The main window region lies between them.
#pragma once

namespace velmora::platform {

constexpr int kStatusStripHeight = 52;
constexpr int kSoftKeyStripHeight = 52;

} // namespace velmora::platform
