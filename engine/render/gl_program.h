#pragma once
// Internal to the renderer: shader programs and their uniforms.

#include <GLES3/gl3.h>

#include <string>

namespace engine::gl {

// Compiles and links; 0 with `*error` holding the driver's log on failure.
GLuint buildProgram(const char* vs, const char* fs, const char* name, std::string* error);

// Uniform location by name, cached by the caller; -1 when the driver
// optimised the uniform away (GL ignores -1, so that is safe).
inline GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// Logs up to a few GL errors a run, naming where they were seen.
void checkErrors(const char* where);

}  // namespace engine::gl
