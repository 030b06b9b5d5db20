/*
 * Mirrors GL's texture-unit state so that bind can skip needless calls, which holds only while
 * selections, bindings and deletions are all reported here.
 */
#include "framework/ui/TextureUnits.h"

#include <algorithm>
#include <array>

namespace {

// GL ES 1.1 guarantees two units; the sprite layers use at most this many.
constexpr size_t kUnitCount = 8;

GLuint s_selected = 0;
GLuint s_count = 2;
std::array<GLuint, kUnitCount> s_bound {};

} // namespace

namespace TextureUnits {

void select(GLuint unit)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glClientActiveTexture(GL_TEXTURE0 + unit);
    s_selected = unit;
}

GLuint selected()
{
    return s_selected;
}

void bind(GLuint name)
{
    // Units beyond the table are not tracked, so they are bound every time.
    if (s_selected < kUnitCount && s_bound[s_selected] == name) return;
    glBindTexture(GL_TEXTURE_2D, name);
    if (s_selected < kUnitCount) s_bound[s_selected] = name;
}

// GL may reuse a deleted name; a stale entry would make bind skip the new texture.
void forget(const GLuint* names, GLsizei count)
{
    for (GLuint& bound : s_bound) {
        if (std::find(names, names + count, bound) != names + count) bound = 0;
    }
}

GLuint count()
{
    return s_count;
}

void reset(GLint unitCount)
{
    s_count = static_cast<GLuint>(std::clamp<GLint>(unitCount, 1, static_cast<GLint>(kUnitCount)));
    s_selected = 0;
    s_bound.fill(0);
}

} // namespace TextureUnits
