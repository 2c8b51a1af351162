// gl_layer_program.cpp: the shader programs that stand in for the
// fixed-function pipeline, and the draw of a batch through them.
//
// One source, compiled per combination of lighting, fog and the two units'
// modes as it is first drawn with (as GL drivers build their fixed-function
// variants), so a software rasteriser runs no code for what is switched
// off; everything else is a uniform.
//
// Vertex stage, as GL's fixed function does it per vertex:
//     eye = MV p, clip = P eye, texcoord of unit u = Tu (s_u, t_u, 0, 1)
//     lit colour = emission + ambient_scene * ambient_m
//                + sum over lights: ambient_l ambient_m
//                  + max(n.L, 0) diffuse_l diffuse_m
//                  + (n.L > 0) max(n.H, 0)^shininess specular_l specular_m
//     with n = (MV^-1)^T normal (not renormalised: GL_NORMALIZE stays off),
//     L towards the light, H = norm(L + (0, 0, 1)) (the viewer at infinity);
//     alpha is the material's diffuse alpha.
// Fragment stage: two texture units, each off, modulate, decal, replace,
// add or combine (replace, modulate, add or dot3 of two sources, or
// interpolate a0 a2 + a1 (1 - a2) of three; each source its colour, its
// alpha, or one minus either), then
// linear fog on the eye distance |z_eye|: f = clamp((end - d) / (end - start)),
// colour = f c + (1 - f) fog colour.
#include "platform/gl_layer/gl_layer_state.h"

#include <cstddef>
#include <cstdio>

namespace gl_layer {

namespace {

const char* const kVertexShader = R"(attribute vec4 aPosition;
attribute vec4 aColor;
attribute vec2 aTexCoord;
attribute vec2 aTexCoord1;
attribute vec3 aNormal;
uniform mat4 uModelview;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform mat4 uTextureMatrix;
uniform mat4 uTextureMatrix1;
uniform vec3 uSceneColor;
uniform bool uLightOn[2];
uniform vec4 uLightPosition[2];
uniform vec3 uLightAmbient[2];
uniform vec3 uLightDiffuse[2];
uniform vec3 uLightSpecular[2];
uniform float uShininess;
uniform float uAlpha;
varying vec4 vColor;
varying vec2 vTexCoord;
varying vec2 vTexCoord1;
varying float vFogDistance;

void main() {
  vec4 eye = uModelview * aPosition;
  gl_Position = uProjection * eye;
  vec4 t = uTextureMatrix * vec4(aTexCoord, 0.0, 1.0);
  vTexCoord = t.xy / t.w;
  vec4 t1 = uTextureMatrix1 * vec4(aTexCoord1, 0.0, 1.0);
  vTexCoord1 = t1.xy / t1.w;
  vFogDistance = abs(eye.z / eye.w);
#if LIGHTING == 0
  vColor = aColor;
#else
  vec3 n = uNormalMatrix * aNormal;
  vec3 p = eye.xyz / eye.w;
  vec3 c = uSceneColor;
  for (int i = 0; i < 2; ++i) {
    if (!uLightOn[i]) continue;
    vec4 lp = uLightPosition[i];
    vec3 l = normalize(lp.w == 0.0 ? lp.xyz : lp.xyz / lp.w - p);
    float nl = dot(n, l);
    c += uLightAmbient[i];
    if (nl > 0.0) {
      c += nl * uLightDiffuse[i];
      float nh = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);
      c += (uShininess == 0.0 ? 1.0 : pow(nh, uShininess)) * uLightSpecular[i];
    }
  }
  vColor = vec4(clamp(c, 0.0, 1.0), uAlpha);
#endif
}
)";

const char* const kFragmentShader = R"(#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uSampler0;
uniform sampler2D uSampler1;
uniform vec4 uEnvColor[2];
uniform int uCombine[2];
uniform int uSource0[2];
uniform int uSource1[2];
uniform int uSource2[2];
uniform int uOperand0[2];
uniform int uOperand1[2];
uniform int uOperand2[2];
uniform vec3 uFogColor;
uniform vec2 uFogLine;
varying vec4 vColor;
varying vec2 vTexCoord;
varying vec2 vTexCoord1;
varying float vFogDistance;

// operand: 0 colour, 1 one minus colour, 2 alpha, 3 one minus alpha.
vec3 pick(int source, int operand, vec4 texel, vec4 constant, vec4 previous) {
  vec4 c = source == 0 ? texel
         : source == 1 ? constant
         : source == 2 ? vColor
         : previous;
  vec3 v = operand < 2 ? c.rgb : vec3(c.a);
  return operand == 1 || operand == 3 ? 1.0 - v : v;
}

vec4 unit(vec4 previous, vec4 texel, int mode, vec4 constant, int combine, int s0, int s1,
          int s2, int o0, int o1, int o2) {
  if (mode == 1) return previous * texel;
  if (mode == 2) return vec4(mix(previous.rgb, texel.rgb, texel.a), previous.a);
  if (mode == 3) return texel;
  if (mode == 4) return vec4(min(previous.rgb + texel.rgb, 1.0), previous.a * texel.a);
  vec3 a = pick(s0, o0, texel, constant, previous);
  vec3 b = pick(s1, o1, texel, constant, previous);
  vec3 c = combine == 0 ? a
         : combine == 1 ? a * b
         : combine == 2 ? a + b
         : combine == 3 ? vec3(4.0 * dot(a - 0.5, b - 0.5))
         : mix(b, a, pick(s2, o2, texel, constant, previous));
  return vec4(clamp(c, 0.0, 1.0), previous.a * texel.a);
}

void main() {
  vec4 c = vColor;
#if UNIT0 != 0
  c = unit(c, texture2D(uSampler0, vTexCoord), UNIT0, uEnvColor[0], uCombine[0],
           uSource0[0], uSource1[0], uSource2[0], uOperand0[0], uOperand1[0], uOperand2[0]);
#endif
#if UNIT1 != 0
  c = unit(c, texture2D(uSampler1, vTexCoord1), UNIT1, uEnvColor[1], uCombine[1],
           uSource0[1], uSource1[1], uSource2[1], uOperand0[1], uOperand1[1], uOperand2[1]);
#endif
#if FOG
  float f = clamp((uFogLine.x - vFogDistance) * uFogLine.y, 0.0, 1.0);
  c.rgb = mix(uFogColor, c.rgb, f);
#endif
  gl_FragColor = c;
}
)";

enum Attribute : GLuint { kPosition, kColor, kTexCoord, kTexCoord1, kNormal };

// Where each uniform lives in a variant's location table.
enum Uniform {
  kModelview, kProjection, kNormalMatrix, kTextureMatrix, kTextureMatrix1, kSceneColor, kLightOn,
  kLightPosition, kLightAmbient, kLightDiffuse, kLightSpecular, kShininess, kAlpha, kEnvColor,
  kCombine, kSource0, kSource1, kSource2, kOperand0, kOperand1, kOperand2, kFogColor, kFogLine,
  kUniformCount
};
constexpr const char* kUniformNames[kUniformCount] = {
    "uModelview", "uProjection", "uNormalMatrix", "uTextureMatrix", "uTextureMatrix1",
    "uSceneColor", "uLightOn", "uLightPosition", "uLightAmbient", "uLightDiffuse", "uLightSpecular",
    "uShininess", "uAlpha", "uEnvColor", "uCombine", "uSource0", "uSource1", "uSource2",
    "uOperand0", "uOperand1", "uOperand2", "uFogColor", "uFogLine"};
static_assert(kUniformCount <= kMaxUniforms);

GLuint compile(GLenum type, const char* defines, const char* source) {
  const GLuint shader = glCreateShader(type);
  const char* parts[2] = {defines, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "GL layer: shader does not compile: %s\n", log);
  }
  return shader;
}

// The key of the variant the state draws with: lighting, fog, and the mode
// of each unit (modeCode) in three bits.
unsigned variantKey(bool lighting, bool fog, int unit0, int unit1) {
  return (lighting ? 1u : 0u) | (fog ? 2u : 0u) | static_cast<unsigned>(unit0) << 2 |
         static_cast<unsigned>(unit1) << 5;
}

ProgramVariant buildVariant(unsigned key) {
  char defines[128];
  std::snprintf(defines, sizeof defines,
                "#define LIGHTING %u\n#define FOG %u\n#define UNIT0 %u\n#define UNIT1 %u\n", key & 1u,
                (key >> 1) & 1u, (key >> 2) & 7u, (key >> 5) & 7u);
  ProgramVariant v;
  v.key = key;
  const GLuint vs = compile(GL_VERTEX_SHADER, defines, kVertexShader);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, defines, kFragmentShader);
  v.program = glCreateProgram();
  glAttachShader(v.program, vs);
  glAttachShader(v.program, fs);
  glBindAttribLocation(v.program, kPosition, "aPosition");
  glBindAttribLocation(v.program, kColor, "aColor");
  glBindAttribLocation(v.program, kTexCoord, "aTexCoord");
  glBindAttribLocation(v.program, kTexCoord1, "aTexCoord1");
  glBindAttribLocation(v.program, kNormal, "aNormal");
  glLinkProgram(v.program);
  GLint ok = 0;
  glGetProgramiv(v.program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(v.program, sizeof log, nullptr, log);
    std::fprintf(stderr, "GL layer: program does not link: %s\n", log);
  }
  glDeleteShader(vs);
  glDeleteShader(fs);
  glUseProgram(v.program);
  for (int u = 0; u < kUniformCount; ++u)
    v.uniforms[u] = glGetUniformLocation(v.program, kUniformNames[u]);
  glUniform1i(glGetUniformLocation(v.program, "uSampler0"), 0);
  glUniform1i(glGetUniformLocation(v.program, "uSampler1"), 1);
  return v;
}

// The vertex buffer and its layout, shared by every variant (their
// attributes are bound to the same locations).
void createBuffer() {
  Context& c = context();
  glGenBuffers(1, &c.buffer);
  glBindBuffer(GL_ARRAY_BUFFER, c.buffer);
  const auto pointer = [](GLuint index, GLint size, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
  };
  pointer(kPosition, 4, offsetof(Vertex, position));
  pointer(kColor, 4, offsetof(Vertex, color));
  pointer(kTexCoord, 2, offsetof(Vertex, texCoord));
  pointer(kTexCoord1, 2, offsetof(Vertex, texCoord1));
  pointer(kNormal, 3, offsetof(Vertex, normal));
}

// The upper 3x3 of the inverse transpose: the normal's transform.
void normalMatrix(const Mat4& modelview, float out[9]) {
  const Mat4 inv = inverse(modelview);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.m[r * 4 + c];
}

int modeCode(const TextureUnit& unit) {
  if (!unit.enabled) return 0;
  const TextureInfo& info = textureInfo(unit.bound);
  // An incomplete texture switches its unit off, as in GL.
  if (!info.hasImage || !info.filterComplete) return 0;
  switch (unit.envMode) {
    case ff::kModulate: return 1;
    case ff::kDecal: return 2;
    case ff::kReplace: return 3;
    case ff::kAdd: return 4;
    case ff::kCombine: return 5;
    default: return 1;
  }
}

int combineCode(GLenum f) {
  switch (f) {
    case ff::kReplace: return 0;
    case ff::kModulate: return 1;
    case ff::kAdd: return 2;
    case ff::kDot3Rgb: return 3;
    case ff::kInterpolate: return 4;
    default: return 1;
  }
}

int sourceCode(GLenum s) {
  switch (s) {
    case GL_TEXTURE: return 0;
    case ff::kConstant: return 1;
    case ff::kPrimaryColor: return 2;
    default: return 3;  // the previous unit's colour
  }
}

int operandCode(GLenum o) {
  switch (o) {
    case GL_ONE_MINUS_SRC_COLOR: return 1;
    case GL_SRC_ALPHA: return 2;
    case GL_ONE_MINUS_SRC_ALPHA: return 3;
    default: return 0;  // the colour
  }
}

// Makes the variant for the state current; a change of program needs its
// uniforms sent anew.
const ProgramVariant& useVariant(const int modes[kTextureUnits], bool fog) {
  Context& c = context();
  const unsigned key = variantKey(c.state.lighting, fog, modes[0], modes[1]);
  if (c.currentVariant < c.programs.size() && c.programs[c.currentVariant].key == key)
    return c.programs[c.currentVariant];
  std::size_t i = 0;
  while (i < c.programs.size() && c.programs[i].key != key) ++i;
  if (i == c.programs.size()) c.programs.push_back(buildVariant(key));
  c.currentVariant = i;
  glUseProgram(c.programs[i].program);
  c.uniformsDirty = true;
  return c.programs[i];
}

void uploadUniforms(const GLint* at) {
  Context& c = context();
  const AttribState& s = c.state;
  const Mat4& mv = c.modelview.back();
  glUniformMatrix4fv(at[kModelview], 1, GL_FALSE, mv.m.data());
  glUniformMatrix4fv(at[kProjection], 1, GL_FALSE, c.projection.back().m.data());
  glUniformMatrix4fv(at[kTextureMatrix], 1, GL_FALSE, c.texture[0].back().m.data());
  glUniformMatrix4fv(at[kTextureMatrix1], 1, GL_FALSE, c.texture[1].back().m.data());

  if (s.lighting) {
    float nm[9];
    normalMatrix(mv, nm);
    glUniformMatrix3fv(at[kNormalMatrix], 1, GL_FALSE, nm);
    const Material& m = s.material;
    constexpr float kSceneAmbient = 0.2f;
    glUniform3f(at[kSceneColor], m.emission[0] + kSceneAmbient * m.ambient[0],
                m.emission[1] + kSceneAmbient * m.ambient[1],
                m.emission[2] + kSceneAmbient * m.ambient[2]);
    GLint on[kLights];
    float position[kLights * 4], ambient[kLights * 3], diffuse[kLights * 3], specular[kLights * 3];
    for (int i = 0; i < kLights; ++i) {
      const Light& l = s.lights[i];
      on[i] = l.enabled ? 1 : 0;
      for (int k = 0; k < 4; ++k) position[i * 4 + k] = l.position[k];
      for (int k = 0; k < 3; ++k) {
        ambient[i * 3 + k] = l.ambient[k] * m.ambient[k];
        diffuse[i * 3 + k] = l.diffuse[k] * m.diffuse[k];
        specular[i * 3 + k] = l.specular[k] * m.specular[k];
      }
    }
    glUniform1iv(at[kLightOn], kLights, on);
    glUniform4fv(at[kLightPosition], kLights, position);
    glUniform3fv(at[kLightAmbient], kLights, ambient);
    glUniform3fv(at[kLightDiffuse], kLights, diffuse);
    glUniform3fv(at[kLightSpecular], kLights, specular);
    glUniform1f(at[kShininess], m.shininess);
    glUniform1f(at[kAlpha], m.diffuse[3]);
  }

  constexpr int kArgs = 3;
  GLint combine[kTextureUnits], source[kArgs][kTextureUnits], operand[kArgs][kTextureUnits];
  float envColor[kTextureUnits * 4];
  for (int u = 0; u < kTextureUnits; ++u) {
    const TextureUnit& unit = s.units[u];
    combine[u] = combineCode(unit.combineRgb);
    for (int a = 0; a < kArgs; ++a) {
      source[a][u] = sourceCode(unit.source[a]);
      operand[a][u] = operandCode(unit.operand[a]);
    }
    for (int k = 0; k < 4; ++k) envColor[u * 4 + k] = unit.envColor[k];
  }
  glUniform1iv(at[kCombine], kTextureUnits, combine);
  for (int a = 0; a < kArgs; ++a) {
    glUniform1iv(at[kSource0 + a], kTextureUnits, source[a]);
    glUniform1iv(at[kOperand0 + a], kTextureUnits, operand[a]);
  }
  glUniform4fv(at[kEnvColor], kTextureUnits, envColor);

  if (s.fog.enabled && s.fog.mode == ff::kLinear) {
    const float span = s.fog.end - s.fog.start;
    glUniform3f(at[kFogColor], s.fog.color[0], s.fog.color[1], s.fog.color[2]);
    glUniform2f(at[kFogLine], s.fog.end, span != 0.0f ? 1.0f / span : 0.0f);
  }
  c.uniformsDirty = false;
}

void setCap(GLenum cap, bool on) {
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
}

}  // namespace

void sync() {
  Context& c = context();
  if (c.buffer == 0) createBuffer();
  const AttribState& s = c.state;
  AttribState& a = c.applied;
  const bool all = !c.synced;
  if (all || s.blend != a.blend) setCap(GL_BLEND, s.blend);
  if (all || s.blendSrc != a.blendSrc || s.blendDst != a.blendDst) glBlendFunc(s.blendSrc, s.blendDst);
  if (all || s.cullFace != a.cullFace) setCap(GL_CULL_FACE, s.cullFace);
  if (all || s.cullMode != a.cullMode) glCullFace(s.cullMode);
  if (all || s.depthTest != a.depthTest) setCap(GL_DEPTH_TEST, s.depthTest);
  if (all || s.depthMask != a.depthMask) glDepthMask(s.depthMask ? GL_TRUE : GL_FALSE);
  if (all || s.viewport != a.viewport)
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
  if (all || s.clearColor != a.clearColor)
    glClearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
  for (int u = 0; u < kTextureUnits; ++u) {
    if (all || s.units[u].bound != a.units[u].bound) {
      glActiveTexture(GL_TEXTURE0 + u);
      glBindTexture(GL_TEXTURE_2D, s.units[u].bound);
    }
  }
  glActiveTexture(GL_TEXTURE0 + s.activeUnit);
  a = s;
  c.synced = true;
}

void drawBatch() {
  Context& c = context();
  if (c.batch.empty()) return;
  runPendingClear();
  sync();
  const int modes[kTextureUnits] = {modeCode(c.state.units[0]), modeCode(c.state.units[1])};
  const bool fog = c.state.fog.enabled && c.state.fog.mode == ff::kLinear;
  const ProgramVariant& variant = useVariant(modes, fog);
  if (c.uniformsDirty) uploadUniforms(variant.uniforms.data());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.batch.size() * sizeof(Vertex)),
               c.batch.data(), GL_STREAM_DRAW);
  const GLsizei count = static_cast<GLsizei>(c.batch.size());
  if (c.batchKind == BatchKind::Lines) {
    glDrawArrays(GL_LINES, 0, count);
  } else if (c.batchKind == BatchKind::WideLines && c.state.cullFace) {
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glEnable(GL_CULL_FACE);
  } else {
    glDrawArrays(GL_TRIANGLES, 0, count);
  }
  c.batch.clear();
  ++c.drawsThisFrame;
}

}  // namespace gl_layer
