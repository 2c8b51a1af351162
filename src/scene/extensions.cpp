#include "scene/extensions.h"

#include "platform/gl_api.h"

#include <cstdlib>

#include "platform/message_box.h"
#include "platform/window.h"

namespace {

constexpr const char* kActiveTextureName = "glActiveTextureARB";
constexpr int kMissingExtensionExitStatus = 1;

PFNGLACTIVETEXTUREARBPROC gActiveTexture = nullptr;

PFNGLACTIVETEXTUREARBPROC lookUpActiveTexture() {
  return reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(platform::getProcAddress(kActiveTextureName));
}

}  // namespace

void loadExtensions() {
  gActiveTexture = lookUpActiveTexture();
  if (!gActiveTexture) {
    platform::showMessageBox(kActiveTextureName, "error", platform::MessageButtons::Ok,
                             platform::MessageIcon::None);
    std::exit(kMissingExtensionExitStatus);
  }
}

// Code that draws before loadExtensions has run (tests, tools) still gets
// the entry point; without one the unit simply stays where it is.
void selectTextureUnit(GLenum unit) {
  if (!gActiveTexture) gActiveTexture = lookUpActiveTexture();
  if (gActiveTexture) gActiveTexture(unit);
}
