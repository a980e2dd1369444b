// Projection of points through GL feedback mode into a library-owned array.
// GL writes into the array only in feedback mode, so the array is released
// only after GL is back in render mode, and GL is never left holding a
// released array it could be switched back onto.
#include <cstdint>
#include <cstdlib>

#include "draw/draw.h"
#include "frame/frame.h"

namespace ofx::draw {

constinit FeedbackBuffer feedback = {};

namespace {

// Never released, so GL may keep it after the array is gone.
float no_room = 0.0f;

// Leaves feedback mode if GL is in it; gives what glRenderMode reports for
// leaving it, 0 otherwise. Without a current context the query leaves
// `mode` as it was and nothing is called.
struct Left {
  bool was_feedback;
  int32_t result;
};

Left leave_feedback() {
  GLint mode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  if (mode != GL_FEEDBACK) return {false, 0};
  return {true, glRenderMode(GL_RENDER)};
}

}  // namespace

int32_t feedback_begin(int32_t size) {
  // GL accepts no new buffer while it records into the old one.
  const Left left = leave_feedback();

  if (size >= 1) feedback.capacity = size <= INT32_MAX / 4 ? 4 * size : 0;
  const size_t floats = static_cast<size_t>(feedback.capacity);
  // Cleared, so that entries GL does not write (past the last record it
  // made) read 0.0 rather than what the heap held.
  float *fresh = static_cast<float *>(std::calloc(floats > 0 ? floats : 1, sizeof(float)));
  std::free(feedback.values);
  feedback.values = fresh;
  if (fresh == nullptr) feedback.capacity = 0;

  // GL told a negative size would keep the buffer it had, which is released
  // now, and it must not be told more room than exists. Where there is no
  // room, GL gets the one-value sink instead of an empty buffer: entering
  // feedback mode with an empty buffer is an error (Mesa enters it anyway; a
  // driver that ignored the call would draw the points). Every record is at
  // least two values long, so the sink overflows on the first one as an
  // empty buffer would, and the array stays untouched.
  if (size >= 1 && fresh != nullptr && size <= feedback.capacity) {
    glFeedbackBuffer(size, GL_3D, fresh);
  } else {
    glFeedbackBuffer(1, GL_3D, &no_room);
  }
  const int32_t entered = glRenderMode(GL_FEEDBACK);
  return left.was_feedback ? left.result : entered;
}

int32_t feedback_end() { return glRenderMode(GL_RENDER); }

float feedback_value(int32_t index, int offset) {
  if (feedback.values == nullptr || index < 0) return 0.0f;
  const int64_t at = 4 * static_cast<int64_t>(index) + offset;
  if (at >= feedback.capacity) return 0.0f;
  return feedback.values[at];
}

void feedback_free() {
  if (feedback.values == nullptr) return;
  leave_feedback();
  std::free(feedback.values);
  feedback.values = nullptr;
}

}  // namespace ofx::draw
