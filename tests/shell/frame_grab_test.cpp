// Grabbing frames runs the real show and stops after the last wanted frame.
#include "shell/frame_grab.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/registry.h"
#include "mesh/mesh.h"
#include "texture/texture.h"

namespace {

TEST(FrameGrab, ReturnsTheChosenFramesAtTheRequestedSizeAndStops) {
  FrameGrabRequest request;
  request.width = 320;
  request.height = 200;
  request.frames = {2, 0, 5};
  request.keys = {{0.1, '3', true}, {0.2, '3', false}};  // 1/30 s frames: frames 3..5
  int calls = 0;
  request.beforeSwap = [&](int, int) { ++calls; };
  int status = -1;
  const std::vector<GrabbedFrame> frames = grabFrames(request, &status);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(calls, 6);  // frames 0..5, then the show ended
  ASSERT_EQ(frames.size(), 3u);
  const int numbers[] = {0, 2, 5};
  const int effects[] = {-1, 0, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frames[i].frame, numbers[i]);
    EXPECT_EQ(frames[i].effectIndex, effects[i]);
    EXPECT_EQ(frames[i].width, 320);
    EXPECT_EQ(frames[i].height, 200);
    EXPECT_EQ(frames[i].rgb.size(), 320u * 200u * 3u);
  }
  // Nothing is drawn on the first frame: the cleared, black back buffer.
  EXPECT_TRUE(std::all_of(frames[0].rgb.begin(), frames[0].rgb.end(),
                          [](unsigned char c) { return c == 0; }));
}

// Start-up frees what each step was built through as soon as the step is
// done: the library's images once they are uploaded (the distortion cloud,
// not yet generated, has none), and once the effects are ready every float
// image, of the registered textures and of their inputs alike, without
// marking anything for a second computation; the registered meshes keep
// no room beyond their vertices. (Runs that keep the images, as the
// content dump does, are the dump's and the closing scene's tests.)
TEST(FrameGrab, StartUpFreesWhatEachStepWasBuiltThrough) {
  const auto imagesHeld = [] {
    int held = 0;
    gRegistry.forEach([&](zarnBase* node) {
      const Texture* texture = asTexture(node);
      if (!texture) return;
      held += texture->pixels.capacity() != 0;
      for (int i = 0; i < texture->inputCount(); ++i)
        if (const Texture* input = asTexture(texture->inputAt(i))) held += input->pixels.capacity() != 0;
    });
    return held;
  };
  int heldWhenTexturesBuilt = -1;
  FrameGrabRequest request;
  request.frames = {0};
  request.startMusic = [] {};
  request.startupStep = [&](StartupStep step) {
    if (step == StartupStep::TexturesBuilt) heldWhenTexturesBuilt = imagesHeld();
  };
  int status = -1;
  ASSERT_EQ(grabFrames(request, &status).size(), 1u);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(heldWhenTexturesBuilt, 0);
  EXPECT_EQ(imagesHeld(), 0);
  int textures = 0;
  int meshes = 0;
  gRegistry.forEach([&](zarnBase* node) {
    if (node->kind == NodeKindMesh) {
      const Mesh* mesh = static_cast<const Mesh*>(node);
      ++meshes;
      EXPECT_EQ(mesh->vertices.capacity(), static_cast<std::size_t>(mesh->vertexCount)) << node->registryName.get();
      EXPECT_EQ(mesh->vertexCapacity, mesh->vertexCount) << node->registryName.get();
    }
    const Texture* texture = asTexture(node);
    if (!texture) return;
    ++textures;
    EXPECT_EQ(texture->evaluated, 1);
  });
  EXPECT_GE(textures, 17) << "the library's 13 and the closing scene's 4";
  EXPECT_GE(meshes, 7);
}

}  // namespace
