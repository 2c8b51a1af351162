// texture_library_operators.h: the sixteen operators of the texture library.
//
// One set is the library itself (gTextureLibrary, a global object built
// with class defaults before main runs). configure() gives the operators
// their library parameters and wires the three that feed others:
//
//     cloudA    -> bluecloud (distortion)
//     cloudB, checker -> cTexture = cloudB x checker (cloud B is input 0)
//
// A second set configured the same way computes the same images, which is
// how the library's determinism is checked.
#pragma once

#include "texture/checker_texture.h"
#include "texture/flare_texture.h"
#include "texture/noise_textures.h"
#include "texture/phong_texture.h"
#include "texture/texture_filters.h"
#include "texture/texture_mixers.h"

struct TextureLibraryOperators {
  zarnGenFlare flare;
  zarnGenFlare wblflare;
  zarnGenFlare blueflare;
  zarnGenFlare moxphong;
  zarnGenPhong circle;
  zarnGenPhong phong;
  zarnGenPhong metaphong;
  zarnPerlinMarble marble;
  zarnPerlinMarble moxmarble;
  zarnPerlinDifCloud uvdistcloud;
  zarnPerlinDifCloud mountaintex;
  zarnFilterDistort bluecloud;
  zarnPerlinDifCloud cloudA;
  zarnMixMul cTexture;
  zarnPerlinDifCloud cloudB;
  zarnGenChecker checker;

  // Parameters and wiring; call once per set.
  void configure();

  // The operator registered under kLibraryTextureNames[index].
  Texture* named(int index);
};

extern TextureLibraryOperators gTextureLibrary;
