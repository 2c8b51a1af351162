// Over the GL layer there is no feedback mode: a case that reads it is
// skipped (ORMEL_NEEDS_GL_FEEDBACK), and one that forgot to be fails here.
#include "support/gl_feedback.h"

namespace ormel_test {

GlFeedback readGlFeedback(const std::function<void()>&) {
  ADD_FAILURE() << "feedback mode is the system GL's: start the case with ORMEL_NEEDS_GL_FEEDBACK()";
  return {};
}

}  // namespace ormel_test
