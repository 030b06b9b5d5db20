/*
 * Builds a table of source weights for each axis, then forms each target pixel as a weighted sum
 * over a small rectangle of source pixels. draw makes the two AxisTaps once; for each target
 * pixel, sample multiplies row weights by column weights and hands a straight 8-bit colour to
 * store, which packs it. draw does not check the format, so callers pass only those that supports
 * accepts.
 */
#include "imaging/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace velmora::platform {

namespace {

// Weights below this are left out, so a source pixel that barely touches a target pixel cannot give a fully
// transparent result its colour.
constexpr double negligibleWeight = 1e-6;

// For each target index along one axis: the first source index and the weights of the consecutive source
// indices from there, summing to 1.
class AxisTaps {
public:
    AxisTaps(UINT sourceSize, UINT targetSize)
    {
        m_first.reserve(targetSize);
        // One entry more than there are targets: the weights of target t run from m_begin[t] up to
        // m_begin[t + 1], which is why a 0 goes in first.
        m_begin.reserve(std::size_t { targetSize } + 1);
        m_begin.push_back(0);
        for (UINT target = 0; target < targetSize; ++target) {
            // Equal sizes take the linear branch: scale is 1, each centre is a whole number, and
            // each pixel is copied with the single weight 1.
            if (sourceSize > targetSize) {
                addAreaTaps(target, static_cast<double>(sourceSize) / targetSize, sourceSize);
            } else {
                addLinearTaps(target, static_cast<double>(sourceSize) / targetSize, sourceSize);
            }
            m_begin.push_back(m_weights.size());
        }
    }

    UINT first(UINT target) const { return m_first[target]; }
    std::size_t count(UINT target) const { return m_begin[target + 1] - m_begin[target]; }
    const double* weights(UINT target) const { return m_weights.data() + m_begin[target]; }

private:
    // The target pixel covers [target * scale, (target + 1) * scale) of the source.
    void addAreaTaps(UINT target, double scale, UINT sourceSize)
    {
        double low = target * scale;
        double high = std::min((target + 1) * scale, static_cast<double>(sourceSize));
        auto index = static_cast<UINT>(low);
        auto end = std::min(static_cast<UINT>(std::ceil(high)), sourceSize);
        // Rounding can put low a hair under a whole number; the sliver of that pixel is skipped so
        // that m_first names the first pixel with a stored weight.
        while (index + 1 < end && std::min(high, index + 1.0) - low < negligibleWeight * scale)
            ++index;
        m_first.push_back(index);
        std::size_t begin = m_weights.size();
        for (; index < end; ++index) {
            // The weight is the overlap with the span. From 5 pixels to 2, scale is 2.5 and target
            // 0 gets 1, 1 and 0.5, normalised to 0.4, 0.4 and 0.2.
            double weight = std::min(high, index + 1.0) - std::max(low, static_cast<double>(index));
            if (weight < negligibleWeight * scale) break;
            m_weights.push_back(weight);
        }
        normalise(begin);
    }

    // Pixel centres line up: the target's centre maps into the source and falls between two source centres.
    void addLinearTaps(UINT target, double scale, UINT sourceSize)
    {
        // From 2 pixels to 4, target 1 gives 1.5 * 0.5 - 0.5 = 0.25, hence weights 0.75 and 0.25;
        // target 0 gives -0.25 and is clamped to the edge pixel. sourceSize must be at least 1,
        // because the subtraction is unsigned.
        double centre = std::clamp((target + 0.5) * scale - 0.5, 0.0, static_cast<double>(sourceSize - 1));
        auto index = static_cast<UINT>(centre);
        double fraction = centre - index;
        m_first.push_back(index);
        if (fraction < negligibleWeight || index + 1 >= sourceSize) {
            m_weights.push_back(1.0);
            return;
        }
        // Practically on the next centre, so that pixel is taken alone; the test above has already
        // ensured that it exists.
        if (fraction > 1.0 - negligibleWeight) {
            m_first.back() = index + 1;
            m_weights.push_back(1.0);
            return;
        }
        m_weights.push_back(1.0 - fraction);
        m_weights.push_back(fraction);
    }

    void normalise(std::size_t begin)
    {
        double sum = 0;
        for (std::size_t at = begin; at < m_weights.size(); ++at)
            sum += m_weights[at];
        for (std::size_t at = begin; at < m_weights.size(); ++at)
            m_weights[at] /= sum;
    }

    std::vector<UINT> m_first;
    std::vector<std::size_t> m_begin;
    std::vector<double> m_weights;
};

struct Colour {
    unsigned int red;
    unsigned int green;
    unsigned int blue;
    unsigned int alpha;
};

unsigned int toByte(double value)
{
    // The cast truncates, so adding 0.5 first rounds to the nearest value.
    return static_cast<unsigned int>(std::clamp(value + 0.5, 0.0, 255.0));
}

Colour sample(const RgbaPixels& source, const AxisTaps& columns, const AxisTaps& rows, UINT x, UINT y)
{
    double alpha = 0, weightedRed = 0, weightedGreen = 0, weightedBlue = 0, red = 0, green = 0, blue = 0;
    const double* rowWeights = rows.weights(y);
    for (std::size_t row = 0; row < rows.count(y); ++row) {
        const BYTE* pixel = source.row(rows.first(y) + static_cast<UINT>(row)) + columns.first(x) * 4;
        const double* columnWeights = columns.weights(x);
        for (std::size_t column = 0; column < columns.count(x); ++column, pixel += 4) {
            double weight = rowWeights[row] * columnWeights[column];
            double opacity = weight * pixel[3];
            alpha += opacity;
            weightedRed += opacity * pixel[0];
            weightedGreen += opacity * pixel[1];
            weightedBlue += opacity * pixel[2];
            red += weight * pixel[0];
            green += weight * pixel[1];
            blue += weight * pixel[2];
        }
    }
    // Half opaque red and half transparent green give alpha 127.5 and red 32512.5 / 127.5 = 255,
    // with green 0. At zero alpha the plain averages stay, which avoids dividing by zero.
    if (alpha > 0) {
        red = weightedRed / alpha;
        green = weightedGreen / alpha;
        blue = weightedBlue / alpha;
    }
    return { toByte(red), toByte(green), toByte(blue), toByte(alpha) };
}

unsigned int scaleChannel(unsigned int value, unsigned int maximum)
{
    // Adding 127 rounds to nearest: 128 scaled to 31 is 4095 / 255 = 16, and 255 gives exactly the
    // maximum.
    return (value * maximum + 127) / 255;
}

void store(BYTE* target, Colour colour, PixelFormatID format)
{
    // This format has no alpha bits, so opacity is dropped and the straight colour is stored.
    if (format == PixelFormat16bppRGB565) {
        auto word = static_cast<std::uint16_t>(
            scaleChannel(colour.red, 31) << 11 | scaleChannel(colour.green, 63) << 5 | scaleChannel(colour.blue, 31));
        std::memcpy(target, &word, sizeof word);
        return;
    }
    if (format == PixelFormat32bppPARGB) {
        colour.red = scaleChannel(colour.red, colour.alpha);
        colour.green = scaleChannel(colour.green, colour.alpha);
        colour.blue = scaleChannel(colour.blue, colour.alpha);
    }
    std::uint32_t word = colour.alpha << 24 | colour.red << 16 | colour.green << 8 | colour.blue;
    // Copied bytewise, so target needs no alignment.
    std::memcpy(target, &word, sizeof word);
}

} // namespace

bool Resampler::supports(PixelFormatID format)
{
    return format == PixelFormat16bppRGB565 || format == PixelFormat32bppARGB || format == PixelFormat32bppPARGB;
}

UINT Resampler::bytesPerPixel(PixelFormatID format)
{
    return GetPixelFormatSize(format) / 8;
}

void Resampler::draw(
    const RgbaPixels& source, UINT width, UINT height, PixelFormatID format, BYTE* target, std::size_t stride)
{
    AxisTaps columns(source.width(), width);
    AxisTaps rows(source.height(), height);
    UINT pixelBytes = bytesPerPixel(format);
    for (UINT y = 0; y < height; ++y) {
        BYTE* pixel = target + y * stride;
        for (UINT x = 0; x < width; ++x, pixel += pixelBytes)
            store(pixel, sample(source, columns, rows, x, y), format);
    }
}

} // namespace velmora::platform
