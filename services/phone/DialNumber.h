// Placing a voice call.
#pragma once

#include <string>

// Places the call at once, without a prompt; true when the phone placed it. An empty number is never dialled.
bool dialNumber(std::wstring number);
