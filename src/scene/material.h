// material.h: surface state for a subtree.
//
//     auto* mtrl = newNode<zarnMtrlUVTexture>();
//     root->addInput(mtrl);
//     mtrl->findParameter("handle")->setInt(textures[kCTexture]);
//     mtrl->addInput(branch);
//
// Material ("lighting" 1, "blend" 0, "culling" 1):
//   lighting  non-zero: lit, when the material stands inside a light
//   blend     0 keeps the parent's blending; 1 additive, 2 multiplicative,
//             3 alpha; any other value switches blending off
//   culling   0 none, 1 back faces, 2 front faces, other values keep the
//             parent's culling
//
// zarnMtrlUVTexture adds a texture on unit "unit" (0): "handle" (0) is the
// colour texture, modulated with the lit colour; "vnasuv" (0) non-zero
// derives the texture coordinates from the normals (environment mapping);
// "bump" (-1) other than -1 names a normal map lit per pixel instead: the
// texture combiner takes the dot product of each texel with a light
// direction circling the vertical axis,
//
//     d = normalize(25 cos t, 5 sin(0.75 t) + 15, 25 sin t),
//
// passed as the constant colour (GL clamps it to 0..1, so negative
// components act as 0). The bump map always goes on unit 0 and "handle"
// is not bound; texturing is switched on for "unit" either way, so with a
// "unit" other than 0 the bump map shows only where a parent enabled
// texturing on unit 0. On that path the meshes send texture coordinates, plus
// normals only when this material turns lighting on.
//
// GL state is undone by the parent's attribute bracket; the root's
// renderMode is restored by the material itself.
#pragma once

#include "scene/scene.h"

class Material : public zarnScene {
 public:
  Material();
  int update(float time, float delta) override;

  // Lighting, blending and culling from the parameters; adds RenderNormals
  // to root->renderMode when it turns lighting on.
  void applyState(zarnScene* root);
};

class zarnMtrlUVTexture : public Material {
 public:
  zarnMtrlUVTexture();
  int update(float time, float delta) override;
  void getClassName(char* buffer, int length) override;
};
