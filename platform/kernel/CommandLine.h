// Splits a command line into its words as the device's C run-time does: blanks separate words outside double
// quotes; backslashes are literal unless they precede a quote (2n backslashes and a quote: n backslashes and the
// quote opens or closes; 2n+1: n backslashes and a literal quote); "" inside quotes is a literal quote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

std::vector<std::wstring> splitCommandLine(std::wstring_view commandLine);

}  // namespace velmora::platform
