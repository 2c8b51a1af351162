/*
 * Sets up one set of operators, registers thirteen of them by name, then generates and uploads
 * twelve as the shared textures. prepareTextureLibrary stops before any image is computed, so it
 * can run alone; buildTextureLibrary calls it first, because an operator evaluated before
 * configure() would use its class defaults. Three orders coexist: registration, generation and
 * table slot. The name list and named() must share the first, the random stream depends on the
 * second, and effects index gTextureHandles by the third.
 */
#include "texture/texture_library.h"

#include "engine/registry.h"
#include "engine/variable.h"
#include "texture/texture.h"
#include "texture/texture_library_operators.h"
#include "texture/texture_upload.h"

TextureHandles gTextureHandles;
TextureLibraryOperators gTextureLibrary;

// Entry i names the operator that named(i) returns, so the two lists must change together. The
// order is not that of the table: "circle" is entry 5 here but slot 1 in TextureHandleIndex.
const char* const kLibraryTextureNames[kLibraryTextureCount] = {
    "flare",  "wblflare", "uvdistcloud", "mountaintex", "bluecloud", "circle",   "marble",
    "phong",  "moxmarble", "moxphong",   "cTexture",    "blueflare", "metaphong",
};

namespace {

TextureLibraryFirstStep gFirstStep = nullptr;

// Colour channels given in 0..255 steps, as the palette was picked.
constexpr float byteChannel(int value) { return static_cast<float>(value) / 255.0f; }

void setColor(zarnBase& node, const char* name, const Color4& c) {
  setColor(node, name, c.r, c.g, c.b, c.a);
}

// The four flares share the corona ring; only colour and exposure differ.
void configureFlare(zarnGenFlare& flare, float r, float g, float b, float exposure) {
  setFloat(flare, "r2", 0.5f);
  setFloat(flare, "r2_len", 0.05f);
  setColor(flare, "color", r, g, b, 1.0f);
  setFloat(flare, "exposure", exposure);
}

// A radial spot: "colb" at the centre, "cola" at the rim and beyond.
void configureSpot(zarnGenPhong& spot, const Color4& cola, const Color4& colb, float falloff) {
  setColor(spot, "cola", cola);
  setColor(spot, "colb", colb);
  setFloat(spot, "falloff", falloff);
}

void configureMarble(zarnPerlinMarble& marble, const Color4& cola, const Color4& colb,
                     float scale, float seed) {
  setColor(marble, "cola", cola);
  setColor(marble, "colb", colb);
  setFloat(marble, "scale", scale);
  setFloat(marble, "seed", seed);
}

// The warm two-layer cloud of the mountains and of the UV distortion.
void configureWarmCloud(zarnPerlinDifCloud& cloud, int size, float scale) {
  setInt(cloud, "height", size);
  setInt(cloud, "width", size);
  setColor(cloud, "cola", 2.0f, 1.5f, 0.25f, 1.0f);
  setColor(cloud, "colb", 0.1f, 0.1f, 0.1f, 0.0f);
  setFloat(cloud, "seed", 11.0f);
  setInt(cloud, "repeat", 2);
  setFloat(cloud, "scale", scale);
}

}  // namespace

void TextureLibraryOperators::configure() {
  configureFlare(flare, 1.5f, 1.5f, 0.5f, 4.5f);
  configureFlare(wblflare, 0.75f, 0.75f, 1.5f, 4.5f);
  configureFlare(blueflare, 0.25f, 0.25f, 1.0f, 4.5f);
  configureFlare(moxphong, 1.0f, 0.5f, 0.25f, 1.0f);

  configureSpot(circle, {1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, 0.1f);
  configureSpot(phong, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, 0.1f);
  configureSpot(metaphong, {0.0f, 0.0f, 0.0f, 0.0f}, {byteChannel(219), 1.0f, 1.0f, 0.0f}, 6.0f);

  configureMarble(marble, {byteChannel(25), byteChannel(38), byteChannel(88), 0.0f},
                  {0.75f, 0.75f, 1.5f, 0.0f}, 2.0f, 8.0f);
  configureMarble(moxmarble, {0.45f, 0.45f, 0.65f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 256.0f);

  configureWarmCloud(uvdistcloud, 512, 6.0f);
  configureWarmCloud(mountaintex, 256, 4.0f);

  // The angle is the summed brightness times "freq". A cloud pixel of 0.2 in each colour channel
  // sums to 0.6, giving 2.4 radians: it reads its source about 10.4 pixels to the left and 9.5
  // further along y.
  setFloat(bluecloud, "xamount", 14.1f);
  setFloat(bluecloud, "yamount", 14.1f);
  setFloat(bluecloud, "freq", 4.0f);
  setColor(cloudA, "cola", 0.2f, 0.2f, 0.2f, 0.0f);
  setColor(cloudA, "colb", 0.75f, 0.75f, 1.25f, 0.0f);
  setFloat(cloudA, "seed", 11.0f);
  setInt(cloudA, "repeat", 2);
  setFloat(cloudA, "scale", 4.0f);

  setFloat(cloudB, "scale", 4.0f);
  setColor(cloudB, "colb", byteChannel(173), byteChannel(134), byteChannel(13), 0.0f);
  setColor(cloudB, "cola", 1.0f, byteChannel(230), byteChannel(168), 0.0f);
  setInt(checker, "size", 64);
  // Under the multiplication in cTexture these squares halve cloud B's colour, while the white
  // ones leave it unchanged.
  setColor(checker, "cola", 0.5f, 0.5f, 0.5f, 0.0f);
  setColor(checker, "colb", 1.0f, 1.0f, 1.0f, 1.0f);

  bluecloud.addInput(&cloudA);
  // The newest input comes first, so adding the checker before cloud B makes cloud B input 0. The
  // product is the same either way, but code that walks the inputs by index sees this order.
  cTexture.addInput(&checker);
  cTexture.addInput(&cloudB);
}

// Returns members of this very set, so a second set hands out its own operators. An index of -1 or
// 13 gives null.
Texture* TextureLibraryOperators::named(int index) {
  Texture* const inRegistrationOrder[kLibraryTextureCount] = {
      &flare,  &wblflare,  &uvdistcloud, &mountaintex, &bluecloud, &circle,   &marble,
      &phong,  &moxmarble, &moxphong,    &cTexture,    &blueflare, &metaphong,
  };
  return index >= 0 && index < kLibraryTextureCount ? inRegistrationOrder[index] : nullptr;
}

void setTextureLibraryFirstStep(TextureLibraryFirstStep step) { gFirstStep = step; }

// The flag keeps configure() from wiring the inputs again and the names from being registered
// twice, when a caller prepares the library before building it.
void prepareTextureLibrary() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  gTextureLibrary.configure();
  for (int i = 0; i < kLibraryTextureCount; ++i) {
    gRegistry.add(gTextureLibrary.named(i), kLibraryTextureNames[i]);
  }
}

void buildTextureLibrary(LibraryImages images) {
  if (gFirstStep) gFirstStep();
  prepareTextureLibrary();

  TextureLibraryOperators& lib = gTextureLibrary;
  // Pairing slot with operator lets generation order differ from table order: the circle is
  // uploaded fourth yet lands in slot 1. A flare or noise texture placed after blueflare would
  // change the random numbers the effects draw.
  struct Upload {
    TextureHandleIndex slot;
    Texture* texture;
  };
  // Uploading evaluates, so this is also the order of generation; the
  // last flare leaves the random stream where the effects pick it up.
  const Upload uploads[] = {
      {kRenderTarget, nullptr},     {kFlare, &lib.flare},         {kWblFlare, &lib.wblflare},
      {kCircle, &lib.circle},       {kBlueCloud, &lib.bluecloud}, {kMountainTex, &lib.mountaintex},
      {kMarble, &lib.marble},       {kPhong, &lib.phong},         {kMoxMarble, &lib.moxmarble},
      {kMoxPhong, &lib.moxphong},   {kCTexture, &lib.cTexture},   {kBlueFlare, &lib.blueflare},
      {kMetaPhong, &lib.metaphong},
  };
  for (const Upload& upload : uploads) {
    gTextureHandles.names[upload.slot] = uploadTexture(upload.texture);
    // Freeing is possible here because glTexImage2D has already copied the bytes. The render
    // target has no operator and is skipped.
    if (upload.texture && images == LibraryImages::ReleaseAfterUpload) releaseTextureImages(upload.texture);
  }
}
