/*
 * Paints a route into an RGBA pixel buffer in memory and turns that buffer into PNG bytes. Drawing
 * goes from back to front, background, grid, path, then markers, because later pixels simply
 * replace earlier ones. A projection computed from the path and marker points together converts
 * degrees to pixel positions, and discs are the basic brush for lines and markers alike. The
 * finished buffer is handed to libpng row by row, which appends its output to a string.
 */
#include "RouteImage.h"

#include <algorithm>
#include <cmath>
#include <png.h>

namespace {

class Canvas {
public:
    Canvas(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_pixels(static_cast<size_t>(width) * height * 4)
    {
    }

    void fill(std::uint32_t rgb)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                put(x, y, rgb);
    }
    void put(int x, int y, std::uint32_t rgb)
    {
        // Clipping happens here, so discs and lines may reach past the edges without checks of
        // their own.
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
        png_byte* pixel = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
        pixel[0] = static_cast<png_byte>(rgb >> 16);
        pixel[1] = static_cast<png_byte>(rgb >> 8);
        pixel[2] = static_cast<png_byte>(rgb);
        pixel[3] = 0xff;
    }
    // Scans the bounding square and keeps pixels whose centre distance is within the radius, the
    // edge included. A radius of 0.5 on whole coordinates therefore paints exactly one pixel.
    void disc(double cx, double cy, double radius, std::uint32_t rgb)
    {
        for (int y = static_cast<int>(std::floor(cy - radius)); y <= static_cast<int>(std::ceil(cy + radius)); ++y)
            for (int x = static_cast<int>(std::floor(cx - radius)); x <= static_cast<int>(std::ceil(cx + radius)); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) put(x, y, rgb);
    }
    void line(double x1, double y1, double x2, double y2, double radius, std::uint32_t rgb)
    {
        double length = std::hypot(x2 - x1, y2 - y1);
        // Discs are stamped at most half a pixel apart so the stroke has no gaps: a length of 10
        // gives 20 steps and 21 discs. The minimum of 1 avoids dividing by zero when both ends
        // coincide.
        int steps = std::max(1, static_cast<int>(std::ceil(length * 2)));
        for (int i = 0; i <= steps; ++i) {
            double t = static_cast<double>(i) / steps;
            disc(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, radius, rgb);
        }
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    png_byte* row(int y) { return &m_pixels[static_cast<size_t>(y) * m_width * 4]; }

private:
    int m_width;
    int m_height;
    std::vector<png_byte> m_pixels;
};

// Fits the points into the canvas with a margin; east-west distances shrink with the cosine of the latitude.
class Projection {
public:
    // Needs at least one point, since front() on an empty vector is undefined; drawRoutePng checks
    // this first.
    Projection(const std::vector<MapPoint>& points, int width, int height)
    {
        double minLat = points.front().latitude, maxLat = minLat;
        double minLon = points.front().longitude, maxLon = minLon;
        for (const MapPoint& point : points) {
            minLat = std::min(minLat, point.latitude);
            maxLat = std::max(maxLat, point.latitude);
            minLon = std::min(minLon, point.longitude);
            maxLon = std::max(maxLon, point.longitude);
        }
        m_centreLat = (minLat + maxLat) / 2;
        m_centreLon = (minLon + maxLon) / 2;
        // The lower bound keeps the east-west scale from collapsing to zero near the poles.
        m_lonScale = std::max(0.01, std::cos(m_centreLat * 3.14159265358979323846 / 180.0));
        // The minimum span prevents a division by zero when the points share a longitude or
        // latitude. A lone point has no offset from the centre, so it lands in the middle of the
        // canvas.
        double spanX = std::max((maxLon - minLon) * m_lonScale, 1e-4);
        double spanY = std::max(maxLat - minLat, 1e-4);
        // The smaller scale wins, so both spans fit in 80 percent of the canvas without
        // distortion. With 480 by 488 pixels and spans of 0.02 and 0.01 degrees, the choice is
        // between 19200 and 39040, and 19200 is used.
        m_pixelsPerDegree = std::min(width * 0.8 / spanX, height * 0.8 / spanY);
        m_width = width;
        m_height = height;
    }
    double x(const MapPoint& point) const
    {
        return m_width / 2.0 + (point.longitude - m_centreLon) * m_lonScale * m_pixelsPerDegree;
    }
    double y(const MapPoint& point) const
    {
        // Subtracted because pixel rows count downwards while latitude grows northwards.
        return m_height / 2.0 - (point.latitude - m_centreLat) * m_pixelsPerDegree;
    }

private:
    double m_centreLat = 0;
    double m_centreLon = 0;
    double m_lonScale = 1;
    double m_pixelsPerDegree = 1;
    int m_width = 0;
    int m_height = 0;
};

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) { }

std::string encode(Canvas& canvas)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return {};
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, so a failure in the calls below also
    // ends here, with the structures released and an empty result. It has to be set before those
    // calls.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width()), static_cast<png_uint_32>(canvas.height()), 8,
        PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < canvas.height(); ++y)
        png_write_row(png, canvas.row(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

std::string drawRoutePng(const RouteDrawing& drawing)
{
    Canvas canvas(drawing.width, drawing.height);
    canvas.fill(0xedeae2);
    for (int x = 0; x < canvas.width(); x += 40)
        canvas.line(x, 0, x, canvas.height() - 1, 0.5, 0xd8d4c8);
    for (int y = 0; y < canvas.height(); y += 40)
        canvas.line(0, y, canvas.width() - 1, y, 0.5, 0xd8d4c8);

    // Markers take part in the fit too, so one lying off the path still falls inside the image.
    std::vector<MapPoint> all = drawing.path;
    for (const MapMarker& marker : drawing.markers)
        all.push_back(marker.point);
    if (!all.empty()) {
        Projection projection(all, canvas.width(), canvas.height());
        for (size_t i = 1; i < drawing.path.size(); ++i) {
            const MapPoint& a = drawing.path[i - 1];
            const MapPoint& b = drawing.path[i];
            canvas.line(projection.x(a), projection.y(a), projection.x(b), projection.y(b), 1.5, drawing.pathRgb);
        }
        // The loop above draws nothing for a single point, so it gets a dot instead.
        if (drawing.path.size() == 1)
            canvas.disc(projection.x(drawing.path[0]), projection.y(drawing.path[0]), 2, drawing.pathRgb);
        for (const MapMarker& marker : drawing.markers) {
            // The larger dark disc goes first and stays visible as a rim 1.5 pixels wide around
            // the coloured one.
            canvas.disc(projection.x(marker.point), projection.y(marker.point), 8, 0x202020);
            canvas.disc(projection.x(marker.point), projection.y(marker.point), 6.5, marker.rgb);
        }
    }
    return encode(canvas);
}
