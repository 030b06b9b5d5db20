// The texture units as the UI thread drives them: which unit is selected, and per unit the texture name last
// bound there, so that binding the same name again is skipped. UI thread only; names that GL deletes are
// forgotten at the moment they are deleted.
#pragma once

#include <GLES/gl.h>

namespace TextureUnits {

// Makes the unit active for texturing and for the texture-coordinate array.
void select(GLuint unit);
GLuint selected();
// Binds the name on the selected unit unless it is bound there already.
void bind(GLuint name);
void forget(const GLuint* names, GLsizei count);
// The units a draw may use.
GLuint count();
// A new context starts with nothing bound and unit 0 selected; it offers this many units (at least one is used).
void reset(GLint unitCount);

} // namespace TextureUnits
