/*
 * Checks the GL state and the render mode that material nodes set up for the nodes below them, and
 * that the mode is put back afterwards. Most tests build a tree with a probe at its lower end and
 * update it from the root; the probe records what it finds in its sightings, and its onUpdate
 * callback queries GL while the material is still in effect. Expectations inside a callback
 * therefore describe the state during the traversal, those after the draw what is left behind. GL
 * state outlives a single draw, so tests with several cases set their starting state again for
 * each one.
 */
#include "scene/material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "engine/node_arena.h"
#include "engine/variable.h"
#include "mesh/mesh_generators.h"
#include "platform/api/gl_api.h"
#include "scene/cube_tree.h"
#include "scene/extensions.h"
#include "scene/mesh_display.h"
#include "scene/probe_node.h"
#include "scene/scene_light.h"
#include "support/gl_context.h"

namespace {

using namespace scene_test;

bool enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

GLint getInt(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}

// Texture environments belong to a texture unit, so the answer is that of the unit active at the
// time of the call.
GLint texEnv(GLenum what) {
  GLint value = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, what, &value);
  return value;
}

// Replaces the flat view with a perspective one and moves the scene 5 units away, which puts the
// test cube between the near plane at 1 and the far plane at 20.
class Materials : public CubeTreeTest {
 protected:
  void SetUp() override {
    CubeTreeTest::SetUp();
    loadExtensions();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -5);
    glEnable(GL_DEPTH_TEST);
  }

  void draw(float time = 0.0f) {
    // GL keeps the current normal and coordinate from one draw to the next, so without this a mesh
    // drawn earlier could pass for the one under test.
    sendSentinels();
    root->update(time, 0.0f);
  }
};

// Parameters that are not listed keep the node's defaults.
zarnMtrlUVTexture* texturedMaterial(std::initializer_list<std::pair<const char*, int>> settings) {
  auto* m = newNode<zarnMtrlUVTexture>();
  for (auto [name, value] : settings) m->findParameter(name)->setInt(value);
  return m;
}

TEST_F(Materials, RenderModeAndAttributesFollowLightsAndMaterials) {
  enum Sent { Nothing, MeshUV, EnvUV };
  struct Case {
    const char* name;
    bool light;
    std::initializer_list<std::pair<const char*, int>> material;
    bool plainMaterial;
    int mode;
    bool lighting;
    Sent uv;
    bool normals;
  };
  // In these rows texturing adds 1 to the mode, a light 2 and the environment map 4, so all three
  // give 7. Switching lighting off keeps the light's 2 and the normals (mode 3), but an unlit bump
  // material drops both (mode 1). A lit bump material ignores vnasuv: it gets 3 rather than 7 and
  // the mesh's own coordinates.
  const Case cases[] = {
      {"textured, no light", false, {}, false, 1, false, MeshUV, false},
      {"textured in a light", true, {}, false, 3, true, MeshUV, true},
      {"environment map in a light", true, {{"vnasuv", 1}}, false, 7, true, EnvUV, true},
      {"unlit in a light", true, {{"lighting", 0}}, false, 3, false, MeshUV, true},
      {"bump, unlit, in a light", true, {{"bump", 5}, {"lighting", 0}}, false, 1, false, MeshUV, false},
      {"bump, lit, in a light", true, {{"bump", 5}, {"vnasuv", 1}}, false, 3, true, MeshUV, true},
      {"untextured, no light", false, {}, true, 0, false, Nothing, false},
      {"untextured in a light", true, {}, true, 2, true, Nothing, true},
  };
  for (const Case& c : cases) {
    freshTree();
    zarnBase* material = c.plainMaterial ? static_cast<zarnBase*>(newNode<Material>())
                                         : texturedMaterial(c.material);
    // The light stands above the material, since it affects what hangs below it.
    ProbeNode* probe = c.light ? build({newNode<zarnSceneLight>(), material}) : build({material});
    root->renderMode = 0;
    draw();
    // Stops the test here if the probe was not reached exactly once, as the next line reads the
    // first sighting.
    ASSERT_EQ(probe->sightings.size(), 1u) << c.name;
    const Sighting& s = probe->sightings[0];
    EXPECT_EQ(s.renderMode, c.mode) << c.name;
    EXPECT_EQ(s.lighting, c.lighting) << c.name;
    // The probe runs after the display has sent the mesh, so GL's current attributes are those of
    // the last vertex sent.
    const MeshVertex& v = lastCorner();
    switch (c.uv) {
      case Nothing:
        EXPECT_EQ(s.texCoord[0], kSentinelUV[0]) << c.name;
        EXPECT_EQ(s.texCoord[1], kSentinelUV[1]) << c.name;
        break;
      case MeshUV:
        EXPECT_EQ(s.texCoord[0], kMeshU) << c.name;
        EXPECT_EQ(s.texCoord[1], kMeshV) << c.name;
        break;
      case EnvUV:
        // Maps a normal component from -1..1 to 0..1. A corner's 0.57735 becomes about 0.789 and
        // -0.57735 about 0.211, so neither can be mistaken for the mesh's 0.5.
        EXPECT_EQ(s.texCoord[0], (v.normal.x + 1.0f) * 0.5f) << c.name;
        EXPECT_EQ(s.texCoord[1], (v.normal.y + 1.0f) * 0.5f) << c.name;
        EXPECT_NE(s.texCoord[0], kMeshU) << c.name;
        break;
    }
    if (c.normals) {
      EXPECT_EQ(s.normal[0], v.normal.x) << c.name;
      // freshTree() set the normals to zero, so a corner normal of length 1, with 1 / sqrt(3) in
      // x, shows that they were worked out during the draw.
      EXPECT_NEAR(std::fabs(v.normal.x), 1.0f / std::sqrt(3.0f), 1e-6) << c.name;
    } else {
      EXPECT_EQ(s.normal[0], kSentinelNormal[0]) << c.name;
    }
    EXPECT_EQ(root->renderMode, 0) << c.name << ": not restored";
    EXPECT_EQ(root->lightDepth, 0) << c.name;
  }
}

TEST_F(Materials, DefaultTextureIsModulatedWithCullingOfBackFaces) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  auto* material = texturedMaterial({{"handle", static_cast<int>(texture)}});
  ProbeNode* probe = build({material});
  // These checks have to run inside the traversal: once draw() returns, texturing is switched off
  // again.
  probe->onUpdate = [&] {
    EXPECT_TRUE(enabled(GL_TEXTURE_2D));
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
    EXPECT_EQ(texEnv(GL_TEXTURE_ENV_MODE), GL_MODULATE);
    EXPECT_TRUE(enabled(GL_CULL_FACE));
    EXPECT_EQ(getInt(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_FALSE(enabled(GL_LIGHTING));
  };
  draw();
  EXPECT_EQ(probe->sightings.size(), 1u);
  EXPECT_FALSE(enabled(GL_TEXTURE_2D));
}

TEST_F(Materials, TextureGoesOnTheChosenUnitAndUnitZeroIsSelectedAfter) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  ProbeNode* probe = build({texturedMaterial({{"unit", 1}, {"handle", static_cast<int>(texture)}})});
  probe->onUpdate = [&] {
    // Enables and bindings are queried for the active unit. Unit 0 is active and untextured here,
    // so the texture shows only after unit 1 is selected.
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    selectTextureUnit(GL_TEXTURE1);
    EXPECT_TRUE(enabled(GL_TEXTURE_2D));
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
    // Hands the traversal back with the unit it had before the callback.
    selectTextureUnit(GL_TEXTURE0);
  };
  draw();
  EXPECT_EQ(probe->sightings.size(), 1u);
}

TEST_F(Materials, BlendZeroInheritsOtherValuesSetOrSwitchOff) {
  struct Case {
    int blend;
    bool blending;
    GLint src, dst;
  };
  // The parent enabled additive blending.
  const Case cases[] = {
      {0, true, GL_ONE, GL_ONE},
      {2, true, GL_ZERO, GL_SRC_COLOR},
      {3, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {5, false, GL_ONE, GL_ONE},
  };
  // The material is updated directly, without a scene above it, so the GL calls below play the
  // parent. They are repeated for each case because the material changes this state. Value 5 only
  // switches blending off; the parent's factors stay in place.
  for (const Case& c : cases) {
    auto* material = newNode<Material>();
    material->findParameter("blend")->setInt(c.blend);
    auto* probe = newNode<ProbeNode>();
    material->addInput(probe);
    probe->onUpdate = [&] {
      EXPECT_EQ(enabled(GL_BLEND), c.blending) << "blend " << c.blend;
      EXPECT_EQ(getInt(GL_BLEND_SRC), c.src) << "blend " << c.blend;
      EXPECT_EQ(getInt(GL_BLEND_DST), c.dst) << "blend " << c.blend;
    };
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    material->update(0, 0);
    EXPECT_EQ(probe->sightings.size(), 1u);
  }
}

TEST_F(Materials, CullingTwoShowsTheInsideOfAClosedMesh) {
  // Depth at the window centre: the cube spans z -6..-4 in eye space, so
  // the near face wins with back-face culling, the far face with front-face
  // culling, and 3 leaves the parent's culling (none here) alone.
  auto depthWith = [&](int culling) {
    // Also clears the depth buffer. Otherwise the near face of the first case would hide the far
    // face that the second case has to find.
    freshTree();
    // The parent's culling is off, so value 3, which inherits it, must give the same depth as
    // value 0.
    glDisable(GL_CULL_FACE);
    auto* material = newNode<Material>();
    material->findParameter("culling")->setInt(culling);
    build({material});
    draw();
    GLfloat depth = 0;
    glReadPixels(320, 240, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
  };
  const float back = depthWith(1);
  const float front = depthWith(2);
  const float none = depthWith(0);
  const float kept = depthWith(3);
  // Window depth of eye z under the frustum 1..20.
  auto windowDepth = [](float z) { return (20.0f + 1.0f) / (20.0f - 1.0f) * 0.5f + 20.0f / (19.0f * z) + 0.5f; };
  // Worked out, eye z -4 gives 0.5526 - 0.2632 + 0.5 = 0.7895 and -6 gives 0.5526 - 0.1754 + 0.5 =
  // 0.8772. The larger depth is the farther face.
  EXPECT_NEAR(back, windowDepth(-4), 1e-5);
  EXPECT_NEAR(front, windowDepth(-6), 1e-5);
  EXPECT_NEAR(none, windowDepth(-4), 1e-5);
  EXPECT_NEAR(kept, windowDepth(-4), 1e-5);
  EXPECT_GT(front, back);
}

TEST_F(Materials, BumpPathDotsTheTextureWithTheCirclingLight) {
  struct Case {
    float time;
    int unit;
    float x, y, z;  // the constant colour: the normalised light direction
  };
  // The direction is the light's position divided by its length: (25, 15, 0) has length 29.155,
  // giving 0.8575 and 0.5145. At pi / 2 the y part is 15 + 4.619 = 19.619 and the length 31.78,
  // giving 0.6174 and 0.7867.
  const Case cases[] = {
      {0.0f, 0, 0.857493f, 0.514496f, 0.0f},                          // (25, 15, 0)
      {static_cast<float>(M_PI / 2), 0, 0.0f, 0.617365f, 0.786677f},  // (0, 15 + 5 sin(3 pi / 8), 25)
      {0.0f, 1, 0.857493f, 0.514496f, 0.0f},
  };
  // Three separate names, so that a binding tells which texture was put on a unit.
  GLuint colour = 0, bump = 0, onUnitOne = 0;
  glGenTextures(1, &colour);
  glGenTextures(1, &bump);
  glGenTextures(1, &onUnitOne);
  for (const Case& c : cases) {
    // A non-zero bump handle selects the bump path. The colour texture is given as well, but the
    // bump map is the one expected on unit 0.
    auto* material = texturedMaterial(
        {{"handle", static_cast<int>(colour)}, {"bump", static_cast<int>(bump)}, {"unit", c.unit}});
    auto* probe = newNode<ProbeNode>();
    material->addInput(probe);
    // No mesh is needed, as only state is checked. The scene passes its time down to the material,
    // which places the light by it.
    auto* tree = newNode<zarnScene>();
    tree->addInput(material);
    // Unit 1 holds a texture of its own; the material leaves it bound.
    selectTextureUnit(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, onUnitOne);
    selectTextureUnit(GL_TEXTURE0);
    probe->onUpdate = [&] {
      EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
      // The bump map and its combiner always go on unit 0; texturing is
      // switched on for the chosen unit only.
      EXPECT_EQ(enabled(GL_TEXTURE_2D), c.unit == 0) << "unit " << c.unit;
      EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(bump));
      GLfloat env[4];
      glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env);
      EXPECT_NEAR(env[0], c.x, 1e-5) << "t = " << c.time;
      EXPECT_NEAR(env[1], c.y, 1e-5) << "t = " << c.time;
      EXPECT_NEAR(env[2], c.z, 1e-5) << "t = " << c.time;
      EXPECT_EQ(texEnv(GL_TEXTURE_ENV_MODE), GL_COMBINE);
      EXPECT_EQ(texEnv(GL_COMBINE_RGB), GL_DOT3_RGB);
      EXPECT_EQ(texEnv(GL_SOURCE0_RGB), GL_CONSTANT);
      EXPECT_EQ(texEnv(GL_SOURCE1_RGB), GL_TEXTURE);
      EXPECT_EQ(texEnv(GL_OPERAND0_RGB), GL_SRC_COLOR);
      EXPECT_EQ(texEnv(GL_OPERAND1_RGB), GL_SRC_COLOR);
      // With unit 1 chosen, only its texturing switch changes: it keeps its own texture and does
      // not get the combiner.
      selectTextureUnit(GL_TEXTURE1);
      EXPECT_EQ(enabled(GL_TEXTURE_2D), c.unit == 1) << "unit " << c.unit;
      EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(onUnitOne)) << "unit " << c.unit;
      EXPECT_NE(texEnv(GL_TEXTURE_ENV_MODE), GL_COMBINE) << "unit " << c.unit;
      selectTextureUnit(GL_TEXTURE0);
    };
    tree->update(c.time, 0.0f);
    EXPECT_EQ(probe->sightings.size(), 1u);
    // Without a light above it, the bump material asks for texture coordinates alone, and the
    // scene's mode is back at 0 after the update.
    EXPECT_EQ(probe->sightings[0].renderMode, RenderTexCoords);
    EXPECT_EQ(tree->renderMode, 0);
  }
}

}  // namespace
