// A 4 x 4 matrix in 16.16, column-major as the fixed-point matrix calls of GL ES take it. The node transforms are
// computed here rather than on GL's matrix stack, so updates, hit tests and layout need no GL context.
#pragma once

#include <array>
#include <platform/types.h>

class FixedMatrix {
public:
    // The identity.
    FixedMatrix();

    static FixedMatrix identity() { return FixedMatrix(); }

    // Each multiplies from the right, as glTranslatex, glScalex and glRotatex do.
    void translate(LONG x, LONG y, LONG z);
    void scale(LONG factor);
    // Degrees in 16.16 about the z axis.
    void rotateZ(LONG degrees);

    const LONG* data() const { return m_values.data(); }
    LONG at(int column, int row) const { return m_values[static_cast<size_t>(column * 4 + row)]; }
    bool operator==(const FixedMatrix& other) const = default;

private:
    void multiply(const FixedMatrix& right);
    LONG& cell(int column, int row) { return m_values[static_cast<size_t>(column * 4 + row)]; }

    std::array<LONG, 16> m_values {};
};
