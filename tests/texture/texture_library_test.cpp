/*
 * Builds the texture library once on a real GL context and checks its images, uploads, registry
 * entries and use of the random stream. SetUpTestSuite does the building and records what can be
 * seen only at that moment: the stream right after the build, and the distortion cloud before and
 * after its first fetch. The tests then compare these records, the global library and the registry
 * with expected values, and the last one computes a second set of operators to compare with the
 * first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "engine/random_stream.h"
#include "engine/registry.h"
#include "platform/api/gl_api.h"
#include "support/gl_context.h"
#include "texture/row_workers.h"
#include "texture/texture_library.h"
#include "texture/texture_library_operators.h"
#include "library_checksums.h"
#include "texture_fixtures.h"

using texture_test::bytesOf;
using texture_test::sameColor;

namespace {

int gFirstStepCalls = 0;
bool gFirstStepRanFirst = false;

// Hook that the build calls. It looks at the library from inside the call: the flare must be
// neither evaluated nor registered yet, which shows that the hook came before that work.
void recordFirstStep() {
  ++gFirstStepCalls;
  gFirstStepRanFirst = gTextureLibrary.flare.evaluated == 0 && gRegistry.find("flare") == nullptr;
}

bool sameStream(const RandomStreamState& a, const RandomStreamState& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Gives the state that a known seed and number of draws lead to. It reseeds the global stream, so
// a state that is to be compared must have been saved beforehand.
RandomStreamState streamAfter(float seed, int draws) {
  randomSeed(seed);
  for (int i = 0; i < draws; ++i) randomNext();
  return randomStreamState();
}

// Starts from -1 so that a query which wrote nothing is not mistaken for a texture without an
// image, whose width is 0. Leaves the texture bound.
GLint uploadedWidth(GLuint name) {
  GLint width = -1;
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  return width;
}

// The library is built once for the whole suite, as start-up does.
class TextureLibrary : public ::testing::Test {
 protected:
  // The order matters: the stream is saved before the cloud is touched, and the cloud's untouched
  // state is read before find(), because the fetch itself generates the image and moves the
  // stream. A failed assertion here only leaves this function, so SetUp checks the context again
  // for each test.
  static void SetUpTestSuite() {
    context = new ormel_test::GlContext;
    ASSERT_TRUE(context->ok()) << "no GL context: is DISPLAY set to a running X server?";
    randomSeed(2.0f);
    setTextureLibraryFirstStep(recordFirstStep);
    buildTextureLibrary();
    setTextureLibraryFirstStep(nullptr);
    streamAfterBuild = randomStreamState();
    cloudWaited = gTextureLibrary.uvdistcloud.evaluated == 0 && gTextureLibrary.uvdistcloud.width == 256;
    cloudFound = gRegistry.find("uvdistcloud");
    streamAfterCloud = randomStreamState();
  }
  static void TearDownTestSuite() {
    delete context;
    context = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(context && context->ok()); }

  static ormel_test::GlContext* context;
  // Copies, not live views: streamAfter() reseeds the global stream while the tests run.
  static RandomStreamState streamAfterBuild;
  // "uvdistcloud" is generated only when first fetched.
  static bool cloudWaited;
  static zarnBase* cloudFound;
  static RandomStreamState streamAfterCloud;
};

ormel_test::GlContext* TextureLibrary::context = nullptr;
RandomStreamState TextureLibrary::streamAfterBuild;
bool TextureLibrary::cloudWaited = false;
zarnBase* TextureLibrary::cloudFound = nullptr;
RandomStreamState TextureLibrary::streamAfterCloud;

}  // namespace

TEST_F(TextureLibrary, FirstStepRunsOnceBeforeAnything) {
  EXPECT_EQ(gFirstStepCalls, 1);
  EXPECT_TRUE(gFirstStepRanFirst);
}

// The build started from seed 2, yet must end exactly where seed 3 stands after 16 draws.
TEST_F(TextureLibrary, LeavesTheStreamWhereTheLastFlareLeftIt) {
  EXPECT_TRUE(sameStream(streamAfterBuild, streamAfter(3.0f, 16)));
}

TEST_F(TextureLibrary, HandlesHoldTwelveImagesAndOneBlankTarget) {
  std::set<GLuint> names;
  for (int i = 0; i < kTextureHandleCount; ++i) {
    const GLuint name = gTextureHandles[i];
    EXPECT_NE(name, 0u) << i;
    EXPECT_TRUE(glIsTexture(name)) << i;
    names.insert(name);
    // The render target has a name but no image, hence width 0; the other slots hold 256-pixel
    // images.
    EXPECT_EQ(uploadedWidth(name), i == kRenderTarget ? 0 : 256) << i;
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kTextureHandleCount));
}

TEST_F(TextureLibrary, UploadsAreTheBytesOfTheirOperators) {
  TextureLibraryOperators& lib = gTextureLibrary;
  const std::pair<TextureHandleIndex, Texture*> uploads[] = {
      {kCircle, &lib.circle},         {kFlare, &lib.flare},         {kBlueCloud, &lib.bluecloud},
      {kMountainTex, &lib.mountaintex}, {kMarble, &lib.marble},     {kPhong, &lib.phong},
      {kMoxMarble, &lib.moxmarble},   {kMoxPhong, &lib.moxphong},   {kCTexture, &lib.cTexture},
      {kBlueFlare, &lib.blueflare},   {kWblFlare, &lib.wblflare},   {kMetaPhong, &lib.metaphong},
  };
  for (const auto& [slot, texture] : uploads) {
    // The images must have been computed exactly once by the build; the comparison below then sets
    // the bytes GL holds against those the operator's pixels convert to.
    EXPECT_EQ(texture->evaluated, 1) << slot;
    EXPECT_EQ(texture_test::readTexture(gTextureHandles[slot]), bytesOf(*texture)) << slot;
  }
  GLint filter = 0;
  glBindTexture(GL_TEXTURE_2D, gTextureHandles[kFlare]);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR);
}

TEST_F(TextureLibrary, RegistersThirteenNamesAndNoHelpers) {
  for (int i = 0; i < kLibraryTextureCount; ++i) {
    EXPECT_EQ(gRegistry.find(kLibraryTextureNames[i]), gTextureLibrary.named(i))
        << kLibraryTextureNames[i];
  }
  // The name is registered as "bluecloud", so this also checks that lookup ignores case. Its input
  // cloudA was evaluated along with it although the registry does not list it.
  zarnBase* blue = gRegistry.find("BlueCloud");
  ASSERT_EQ(blue, &gTextureLibrary.bluecloud);
  EXPECT_EQ(blue->evaluated, 1);
  EXPECT_EQ(blue->inputAt(0), &gTextureLibrary.cloudA);
  EXPECT_EQ(gTextureLibrary.cloudA.evaluated, 1);
  int registered = 0;
  gRegistry.forEach([&](zarnBase* node) {
    EXPECT_NE(node, &gTextureLibrary.cloudA);
    EXPECT_NE(node, &gTextureLibrary.cloudB);
    EXPECT_NE(node, &gTextureLibrary.checker);
    ++registered;
  });
  EXPECT_EQ(registered, kLibraryTextureCount);
  EXPECT_EQ(gRegistry.find("checker"), nullptr);
}

TEST_F(TextureLibrary, CheckerShowsThroughTheCloud) {
  TextureLibraryOperators& lib = gTextureLibrary;
  ASSERT_EQ(lib.cTexture.inputAt(0), &lib.cloudB);
  ASSERT_EQ(lib.cTexture.inputAt(1), &lib.checker);
  EXPECT_EQ(lib.cTexture.width, 256);
  EXPECT_EQ(lib.cTexture.height, 256);
  EXPECT_TRUE(sameColor(lib.checker.getPixel(63, 63, false), {0.5f, 0.5f, 0.5f, 0.0f}));
  EXPECT_TRUE(sameColor(lib.checker.getPixel(64, 0, false), {1, 1, 1, 1}));
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const Color4 c = lib.cloudB.getPixel(x, y, false);
      // The checker has squares of 64 pixels, and the first is the darker one: (63, 63) gives 0 +
      // 0, even, so 0.5; (64, 0) gives 1 + 0, odd, so 1. The product is compared exactly, and its
      // alpha must be 0 throughout.
      const float k = ((x / 64 + y / 64) % 2 == 0) ? 0.5f : 1.0f;
      ASSERT_TRUE(sameColor(lib.cTexture.getPixel(x, y, false), {c.r * k, c.g * k, c.b * k, 0.0f}))
          << x << ", " << y;
    }
  }
}

TEST_F(TextureLibrary, ImagesArePinned) {
  for (int i = 0; i < kLibraryTextureCount; ++i) {
    Texture* texture = static_cast<Texture*>(gRegistry.find(kLibraryTextureNames[i]));
    // The bytes are taken at each texture's own size, so "uvdistcloud" is hashed at 512 x 512 and
    // the others at 256 x 256.
    EXPECT_EQ(texture_test::checksum(bytesOf(*texture)), texture_test::kLibraryChecksums[i])
        << kLibraryTextureNames[i];
  }
}

// Checks the records from SetUpTestSuite: 256 wide and not evaluated before the fetch, 512 x 512
// and evaluated once after it, with the stream left two draws past seed 11.
TEST_F(TextureLibrary, DistortionCloudWaitsUntilFetched) {
  EXPECT_TRUE(cloudWaited);
  zarnPerlinDifCloud& cloud = gTextureLibrary.uvdistcloud;
  EXPECT_EQ(cloudFound, &cloud);
  EXPECT_TRUE(sameStream(streamAfterCloud, streamAfter(11.0f, 2)));
  EXPECT_EQ(cloud.evaluated, 1);
  EXPECT_EQ(cloud.width, 512);
  EXPECT_EQ(cloud.height, 512);
}

// A second set of the same operators, computed serially and with odd
// thread counts, reproduces the library byte for byte.
TEST_F(TextureLibrary, RebuildingGivesIdenticalImagesOnAnyThreadCount) {
  for (int threads : {1, 3}) {
    setRowWorkerCount(threads);
    auto copy = std::make_unique<TextureLibraryOperators>();
    copy->configure();
    for (int i = 0; i < kLibraryTextureCount; ++i) {
      Texture* mine = copy->named(i);
      Texture* library = static_cast<Texture*>(gRegistry.find(kLibraryTextureNames[i]));
      mine->evaluate();
      // Stops here on a mismatch, since memcmp reads the same length from both images. It compares
      // the float pixels, which is stricter than comparing the 8-bit bytes.
      ASSERT_EQ(mine->pixels.size(), library->pixels.size());
      EXPECT_EQ(0, std::memcmp(mine->pixels.data(), library->pixels.data(),
                               mine->pixels.size() * sizeof(Color4)))
          << kLibraryTextureNames[i] << " with " << threads << " threads";
    }
  }
  // Replaces the forced count of 3, which would otherwise stay in force for later tests.
  setRowWorkerCount(0);
}
