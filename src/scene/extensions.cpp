#include "scene/extensions.h"

#include "platform/api/gl_api.h"

#include <cstdlib>

#include "platform/api/message_box.h"
#include "platform/api/window.h"

namespace {

constexpr const char* kActiveTextureName = "glActiveTextureARB";
constexpr const char* kMultiTexCoordName = "glMultiTexCoord2fARB";
constexpr int kMissingExtensionExitStatus = 1;

PFNGLACTIVETEXTUREARBPROC gActiveTexture = nullptr;
PFNGLMULTITEXCOORD2FARBPROC gMultiTexCoord = nullptr;

PFNGLACTIVETEXTUREARBPROC lookUpActiveTexture() {
  return reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(platform::getProcAddress(kActiveTextureName));
}

PFNGLMULTITEXCOORD2FARBPROC lookUpMultiTexCoord() {
  return reinterpret_cast<PFNGLMULTITEXCOORD2FARBPROC>(platform::getProcAddress(kMultiTexCoordName));
}

}  // namespace

// The multitexture extension brings both entry points; the unit selector
// stands for it.
void loadExtensions() {
  gActiveTexture = lookUpActiveTexture();
  gMultiTexCoord = lookUpMultiTexCoord();
  if (!gActiveTexture) {
    platform::showMessageBox(kActiveTextureName, "error", platform::MessageButtons::Ok,
                             platform::MessageIcon::None);
    std::exit(kMissingExtensionExitStatus);
  }
}

// Code that draws before loadExtensions has run (tests, tools) still gets
// the entry points; without one the unit, or its coordinate, simply stays
// where it is.
void selectTextureUnit(GLenum unit) {
  if (!gActiveTexture) gActiveTexture = lookUpActiveTexture();
  if (gActiveTexture) gActiveTexture(unit);
}

void multiTexCoord(GLenum unit, float s, float t) {
  if (!gMultiTexCoord) gMultiTexCoord = lookUpMultiTexCoord();
  if (gMultiTexCoord) gMultiTexCoord(unit, s, t);
}
