/*
 * Ranks EGL configurations against a fixed target of 5-6-5 colour and 16 depth bits.
 * EglConfigTraits::of copies a configuration's attributes into plain numbers, and chooseEglConfig
 * works on those alone, so the ranking itself makes no EGL call. One pass returns early on an
 * exact match and otherwise keeps the entry with the smallest distance.
 */
#include "gl/EglConfigChoice.h"

#include <cstdlib>
#include <tuple>

namespace velmora::platform {

namespace {

constexpr EGLint s_red = 5;
constexpr EGLint s_green = 6;
constexpr EGLint s_blue = 5;
constexpr EGLint s_depth = 16;

EGLint attribute(EGLDisplay display, EGLConfig config, EGLint name)
{
    EGLint value = 0;
    return eglGetConfigAttrib(display, config, name, &value) ? value : 0;
}

auto distance(const EglConfigTraits& config, EGLint preferredVisual)
{
    // 8-8-8 colour is 3 + 2 + 3 = 8 bits off and 4-4-4 is 1 + 2 + 1 = 4, so 4-4-4 ranks nearer.
    int colour = std::abs(config.red - s_red) + std::abs(config.green - s_green) + std::abs(config.blue - s_blue);
    bool otherVisual = preferredVisual != 0 && config.visual != preferredVisual;
    // Tuples compare from left to right, so a later value decides only when all earlier ones are
    // equal.
    return std::make_tuple(colour, otherVisual, std::abs(config.depth - s_depth), config.alpha, config.stencil);
}

} // namespace

EglConfigTraits EglConfigTraits::of(EGLDisplay display, EGLConfig config)
{
    EglConfigTraits traits;
    traits.red = attribute(display, config, EGL_RED_SIZE);
    traits.green = attribute(display, config, EGL_GREEN_SIZE);
    traits.blue = attribute(display, config, EGL_BLUE_SIZE);
    traits.alpha = attribute(display, config, EGL_ALPHA_SIZE);
    traits.depth = attribute(display, config, EGL_DEPTH_SIZE);
    traits.stencil = attribute(display, config, EGL_STENCIL_SIZE);
    traits.visual = attribute(display, config, EGL_NATIVE_VISUAL_ID);
    return traits;
}

bool EglConfigTraits::isWanted() const
{
    return red == s_red && green == s_green && blue == s_blue && alpha == 0 && depth == s_depth;
}

int chooseEglConfig(const std::vector<EglConfigTraits>& configs, EGLint preferredVisual)
{
    int best = -1;
    for (int index = 0; index < static_cast<int>(configs.size()); ++index) {
        const EglConfigTraits& config = configs[index];
        // Of several exact ones, the one on the window's own visual.
        if (config.isWanted() && (preferredVisual == 0 || config.visual == preferredVisual)) return index;
        // An exact configuration on another visual lands here and competes by distance.
        if (best < 0 || distance(config, preferredVisual) < distance(configs[best], preferredVisual)) best = index;
    }
    return best;
}

} // namespace velmora::platform
