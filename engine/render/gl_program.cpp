/*
 * Turns a vertex and a fragment source into a linked GL program and reports GL errors. The two
 * stages are compiled in turn, then linked; a failure at any step deletes the objects made so far
 * and returns 0. A current GL context is needed throughout.
 */
#include "engine/render/gl_program.h"

#include <vector>

#include "engine/core/log.h"

namespace engine::gl {
namespace {

GLuint compile(GLenum type, const char* src, const char* name, std::string* error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so log.data() is a valid empty string even when the driver reports
    // no log.
    std::vector<char> log(static_cast<size_t>(std::max(len, 1)), '\0');
    glGetShaderInfoLog(s, len, nullptr, log.data());
    if (error)
      *error = std::string("shader '") + name + "' (" + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
               ") failed to compile: " + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint buildProgram(const char* vs, const char* fs, const char* name, std::string* error) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, name, error);
  if (!v) return 0;
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, name, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // An attached shader is only marked for deletion here; GL frees it together with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(std::max(len, 1)), '\0');
    glGetProgramInfoLog(p, len, nullptr, log.data());
    if (error) *error = std::string("shader '") + name + "' failed to link: " + log.data();
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void checkErrors(const char* where) {
  // Shared by all call sites, so the whole run logs at most eight errors. The loop still drains
  // the remaining flags, or a later check would blame the wrong place.
  static int reported = 0;
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (reported < 8) {
      ++reported;
      char buf[96];
      std::snprintf(buf, sizeof buf, "renderer: GL error 0x%04x after %s", e, where);
      Log::error(buf);
    }
  }
}

}  // namespace engine::gl
