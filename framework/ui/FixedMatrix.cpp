/*
 * Starts as the identity and applies each move, scale or turn on the right, so the operation added
 * last acts first on a point. Sums of products are kept in 64 bits and shifted back by 16 at the
 * end, so each is rounded down only once.
 */
#include "framework/ui/FixedMatrix.h"

#include "framework/ui/FixedPoint.h"

#include <cstdint>
#include <numbers>

FixedMatrix::FixedMatrix()
{
    for (int diagonal = 0; diagonal < 4; ++diagonal)
        cell(diagonal, diagonal) = kFixedOne;
}

void FixedMatrix::translate(LONG x, LONG y, LONG z)
{
    // Only the last column changes: it gains the first three columns weighted by the offsets.
    for (int row = 0; row < 4; ++row) {
        // After a scale of 2.0, an x of 3.0 adds 0x20000 * 0x30000 >> 16 = 0x60000, which is 6.0.
        std::int64_t sum = static_cast<std::int64_t>(at(0, row)) * x + static_cast<std::int64_t>(at(1, row)) * y
            + static_cast<std::int64_t>(at(2, row)) * z;
        cell(3, row) += static_cast<LONG>(sum >> 16);
    }
}

void FixedMatrix::scale(LONG factor)
{
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 4; ++row)
            cell(column, row) = fixedMultiply(at(column, row), factor);
    }
}

void FixedMatrix::rotateZ(LONG degrees)
{
    double radians = fixedToDouble(degrees) * std::numbers::pi / 180.0;
    LONG cosine = fixedFromDouble(std::cos(radians));
    LONG sine = fixedFromDouble(std::sin(radians));
    FixedMatrix rotation;
    rotation.cell(0, 0) = cosine;
    rotation.cell(0, 1) = sine;
    rotation.cell(1, 0) = -sine;
    rotation.cell(1, 1) = cosine;
    multiply(rotation);
}

void FixedMatrix::multiply(const FixedMatrix& right)
{
    // A separate product is needed because the old cells of a row are read again for each column.
    FixedMatrix product;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            std::int64_t sum = 0;
            for (int inner = 0; inner < 4; ++inner)
                sum += static_cast<std::int64_t>(at(inner, row)) * right.at(column, inner);
            product.cell(column, row) = static_cast<LONG>(sum >> 16);
        }
    }
    *this = product;
}
