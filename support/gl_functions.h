// The GL entry points the recorder catches, as X-macro tables:
//   X(result, name, (parameters), (arguments))
#pragma once

// Turns one list of GL entry points into whatever code an including file needs: that file passes
// its own macro as X and gets one expansion per row. The backends paste the parameter list as a
// function's signature and use the argument list twice, first to record the call and then to
// forward it, so both lists must name the same parameters in the same order. The row for
// glBlendFunc thus becomes a function of (a, b) that runs Rec{"glBlendFunc"}(a, b) and returns
// real(a, b). Parameter types also pick the rec::arg overload, so a pointer is logged as set or
// null, without its contents.
#define REC_GL_FUNCTIONS(X)                                                                                 \
  X(void, glBegin, (GLenum a), (a))                                                                         \
  X(void, glEnd, (void), ())                                                                                \
  X(void, glVertex2f, (GLfloat a, GLfloat b), (a, b))                                                       \
  X(void, glVertex3f, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))                                         \
  X(void, glColor3f, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))                                          \
  X(void, glColor4f, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))                            \
  X(void, glEnable, (GLenum a), (a))                                                                        \
  X(void, glDisable, (GLenum a), (a))                                                                       \
  X(void, glBlendFunc, (GLenum a, GLenum b), (a, b))                                                        \
  X(void, glAlphaFunc, (GLenum a, GLclampf b), (a, b))                                                      \
  X(void, glLineWidth, (GLfloat a), (a))                                                                    \
  X(void, glPointSize, (GLfloat a), (a))                                                                    \
  X(void, glDepthMask, (GLboolean a), (a))                                                                  \
  X(void, glPushAttrib, (GLbitfield a), (a))                                                                \
  X(void, glPopAttrib, (void), ())                                                                          \
  X(void, glBindTexture, (GLenum a, GLuint b), (a, b))                                                      \
  X(void, glGenTextures, (GLsizei a, GLuint * b), (a, b))                                                   \
  X(void, glTexParameteri, (GLenum a, GLenum b, GLint c), (a, b, c))                                        \
  X(void, glTexEnvf, (GLenum a, GLenum b, GLfloat c), (a, b, c))                                            \
  X(void, glTexEnvi, (GLenum a, GLenum b, GLint c), (a, b, c))                                              \
  X(void, glMatrixMode, (GLenum a), (a))                                                                    \
  X(void, glLoadIdentity, (void), ())                                                                       \
  X(void, glScalef, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))                                           \
  X(void, glTranslatef, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))                                       \
  X(void, glRotatef, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))                            \
  X(void, glTexImage2D,                                                                                     \
    (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h, const void *i),         \
    (a, b, c, d, e, f, g, h, i))                                                                            \
  X(void, glCopyTexImage2D, (GLenum a, GLint b, GLenum c, GLint d, GLint e, GLsizei f, GLsizei g, GLint h), \
    (a, b, c, d, e, f, g, h))                                                                               \
  X(void, glPixelStorei, (GLenum a, GLint b), (a, b))                                                       \
  X(void, glFeedbackBuffer, (GLsizei a, GLenum b, GLfloat * c), (a, b, c))                                  \
  X(GLint, glRenderMode, (GLenum a), (a))                                                                   \
  X(void, glGetFloatv, (GLenum a, GLfloat * b), (a, b))                                                     \
  X(void, glFogi, (GLenum a, GLint b), (a, b))                                                              \
  X(const GLubyte *, glGetString, (GLenum a), (a))                                                          \
  X(void, glGetIntegerv, (GLenum a, GLint * b), (a, b))                                                     \
  X(void, glGetTexLevelParameteriv, (GLenum a, GLint b, GLenum c, GLint * d), (a, b, c, d))                 \
  X(void, glDeleteTextures, (GLsizei a, const GLuint *b), (a, b))

// Kept apart from the GL rows because the Windows backend needs a DLL name for each table: these
// are looked up in glu32.dll, the others in opengl32.dll. The Linux backend expands both with the
// same macro. The parentheses round each list let its commas pass through X as a single macro
// argument. The GLint result goes back to the caller from the real function, but only the
// arguments are recorded: a call with 3553, 4, 64, 64, 6408, 5121 and a non-null image gives
// "gluBuild2DMipmaps(3553, 4, 64, 64, 6408, 5121, ptr)".
#define REC_GLU_FUNCTIONS(X)                                                                                 \
  X(GLint, gluBuild2DMipmaps, (GLenum a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, const void *g),  \
    (a, b, c, d, e, f, g))                                                                                   \
  X(GLint, gluBuild2DMipmapLevels,                                                                           \
    (GLenum a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, GLint g, GLint h, GLint i, const void *j), \
    (a, b, c, d, e, f, g, h, i, j))

// The loader's entry-point variables the recorder wraps:
//   X(result, variable, recorded name, (parameters), (arguments))
#define REC_LOADER_FUNCTIONS(X)                                                                                     \
  X(void, __glewMultiTexCoord2f, glMultiTexCoord2f, (GLenum a, GLfloat b, GLfloat c), (a, b, c))                    \
  X(void, __glewActiveTexture, glActiveTexture, (GLenum a), (a))                                                    \
  X(void, __glewClientActiveTexture, glClientActiveTexture, (GLenum a), (a))                                        \
  X(void, __glewActiveTextureARB, glActiveTextureARB, (GLenum a), (a))                                              \
  X(void, __glewClientActiveTextureARB, glClientActiveTextureARB, (GLenum a), (a))                                  \
  X(void, __glewBindBufferARB, glBindBufferARB, (GLenum a, GLuint b), (a, b))                                       \
  X(void, __glewGetBufferParameterivARB, glGetBufferParameterivARB, (GLenum a, GLenum b, GLint * c), (a, b, c))     \
  X(void, __glewBufferDataARB, glBufferDataARB, (GLenum a, GLsizeiptrARB b, const void *c, GLenum d), (a, b, c, d)) \
  X(void, __glewBufferSubData, glBufferSubData, (GLenum a, GLintptr b, GLsizeiptr c, const void *d), (a, b, c, d))  \
  X(void, __glewDeleteBuffersARB, glDeleteBuffersARB, (GLsizei a, const GLuint *b), (a, b))                         \
  X(void, __glewGenBuffersARB, glGenBuffersARB, (GLsizei a, GLuint * b), (a, b))                                    \
  X(GLboolean, __glewIsBufferARB, glIsBufferARB, (GLuint a), (a))                                                   \
  X(void *, __glewMapBufferARB, glMapBufferARB, (GLenum a, GLenum b), (a, b))                                       \
  X(GLboolean, __glewUnmapBufferARB, glUnmapBufferARB, (GLenum a), (a))                                             \
  X(void, __glewLockArraysEXT, glLockArraysEXT, (GLint a, GLsizei b), (a, b))                                       \
  X(void, __glewUnlockArraysEXT, glUnlockArraysEXT, (void), ())                                                     \
  X(const GLubyte *, __glewGetStringi, glGetStringi, (GLenum a, GLuint b), (a, b))
