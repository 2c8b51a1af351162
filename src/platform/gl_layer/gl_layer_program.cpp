// gl_layer_program.cpp: the shader programs that stand in for the
// fixed-function pipeline, and the draw of a batch through them.
//
// One source, compiled per combination of lighting, fog and the two units'
// modes as it is first drawn with (as GL drivers build their fixed-function
// variants), so a software rasteriser runs no code for what is switched
// off; everything else is a uniform.
//
// The vertices arrive in eye coordinates (see gl_layer_state.h), so the
// vertex stage only projects and lights, as GL's fixed function does per
// vertex:
//     clip = P eye
//     lit colour = emission + ambient_scene * ambient_m
//                + sum over lights: ambient_l ambient_m
//                  + max(n.L, 0) diffuse_l diffuse_m
//                  + (n.L > 0) max(n.H, 0)^shininess specular_l specular_m
//     with n the eye normal as given (not renormalised: GL_NORMALIZE stays
//     off), L towards the light, H = norm(L + (0, 0, 1)) (the viewer at
//     infinity); alpha is the material's diffuse alpha.
// Fragment stage: two texture units, each sampled at (s/q, t/q) divided per
// fragment (where some q of the batch is not 1), each off, modulate, decal, replace (on a texture without alpha
// keeping the colour's alpha), add or combine (replace, modulate, add or
// dot3 of two sources, or interpolate a0 a2 + a1 (1 - a2) of three; each
// source its colour, its alpha, or one minus either), then fog on the eye
// distance d = |z_eye|: f = (end - d) / (end - start), exp(-density d) or
// exp(-(density d)^2), clamped, colour = f c + (1 - f) fog colour; then the
// alpha test against the reference.
#include "platform/gl_layer/gl_layer_state.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace gl_layer {

namespace {

const char* const kVertexShader = R"(attribute vec4 aPosition;
attribute vec4 aColor;
attribute vec3 aTexCoord;
attribute vec3 aTexCoord1;
attribute vec3 aNormal;
uniform mat4 uProjection;
uniform vec3 uSceneColor;
uniform bool uLightOn[LIGHTS];
uniform vec4 uLightPosition[LIGHTS];
uniform vec3 uLightAmbient[LIGHTS];
uniform vec3 uLightDiffuse[LIGHTS];
uniform vec3 uLightSpecular[LIGHTS];
uniform float uShininess;
uniform float uAlpha;
varying vec4 vColor;
varying vec3 vTexCoord;
varying vec3 vTexCoord1;
varying float vFogDistance;

void main() {
  gl_Position = uProjection * aPosition;
  vTexCoord = aTexCoord;
  vTexCoord1 = aTexCoord1;
  vFogDistance = abs(aPosition.z / aPosition.w);
#if LIGHTING == 0
  vColor = aColor;
#else
  vec3 n = aNormal;
  vec3 p = aPosition.xyz / aPosition.w;
  vec3 c = uSceneColor;
  for (int i = 0; i < LIGHTS; ++i) {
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
uniform vec2 uFog;
uniform float uAlphaRef;
varying vec4 vColor;
varying vec3 vTexCoord;
varying vec3 vTexCoord1;
varying float vFogDistance;

// A unit whose coordinates all have q = 1 skips the division.
#if PROJECTIVE0
#define SAMPLE0(sampler, st) texture2DProj(sampler, st)
#else
#define SAMPLE0(sampler, st) texture2D(sampler, st.xy)
#endif
#if PROJECTIVE1
#define SAMPLE1(sampler, st) texture2DProj(sampler, st)
#else
#define SAMPLE1(sampler, st) texture2D(sampler, st.xy)
#endif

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
  if (mode == 6) return vec4(texel.rgb, previous.a);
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
  c = unit(c, SAMPLE0(uSampler0, vTexCoord), UNIT0, uEnvColor[0], uCombine[0],
           uSource0[0], uSource1[0], uSource2[0], uOperand0[0], uOperand1[0], uOperand2[0]);
#endif
#if UNIT1 != 0
  c = unit(c, SAMPLE1(uSampler1, vTexCoord1), UNIT1, uEnvColor[1], uCombine[1],
           uSource0[1], uSource1[1], uSource2[1], uOperand0[1], uOperand1[1], uOperand2[1]);
#endif
#if FOG != 0
#if FOG == 1
  float f = (uFog.x - vFogDistance) * uFog.y;
#elif FOG == 2
  float f = exp(-uFog.x * vFogDistance);
#else
  float d = uFog.x * vFogDistance;
  float f = exp(-d * d);
#endif
  c.rgb = mix(uFogColor, c.rgb, clamp(f, 0.0, 1.0));
#endif
#if ALPHA_TEST != 0
  // GL's functions from GL_NEVER on, in their order.
  float a = c.a;
  bool passes = ALPHA_TEST == 1 ? false
              : ALPHA_TEST == 2 ? a < uAlphaRef
              : ALPHA_TEST == 3 ? a == uAlphaRef
              : ALPHA_TEST == 4 ? a <= uAlphaRef
              : ALPHA_TEST == 5 ? a > uAlphaRef
              : ALPHA_TEST == 6 ? a != uAlphaRef
              : a >= uAlphaRef;
  if (!passes) discard;
#endif
  gl_FragColor = c;
}
)";

enum Attribute : GLuint { kPosition, kColor, kTexCoord, kTexCoord1, kNormal };

// Where each uniform lives in a variant's location table.
enum Uniform {
  kProjection, kSceneColor, kLightOn, kLightPosition, kLightAmbient, kLightDiffuse, kLightSpecular,
  kShininess, kAlpha, kEnvColor, kCombine, kSource0, kSource1, kSource2, kOperand0, kOperand1,
  kOperand2, kFogColor, kFog, kAlphaRef, kUniformCount
};
constexpr const char* kUniformNames[kUniformCount] = {
    "uProjection", "uSceneColor", "uLightOn", "uLightPosition", "uLightAmbient", "uLightDiffuse",
    "uLightSpecular", "uShininess", "uAlpha", "uEnvColor", "uCombine", "uSource0", "uSource1",
    "uSource2", "uOperand0", "uOperand1", "uOperand2", "uFogColor", "uFog", "uAlphaRef"};
static_assert(kUniformCount <= kMaxUniforms);

// A program that does not build would draw nothing, or garbage: the layer
// stops with GLES's log.
[[noreturn]] void fatal(const char* what, const char* defines, const char* log) {
  std::fprintf(stderr, "GL layer: %s, variant:\n%s%s\n", what, defines, log);
  std::abort();
}

GLuint compile(GLenum type, const char* defines, const char* source) {
  const GLuint shader = glCreateShader(type);
  const char* parts[2] = {defines, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    fatal(type == GL_VERTEX_SHADER ? "the vertex shader does not compile" : "the fragment shader does not compile",
          defines, log);
  }
  return shader;
}

// What a variant is compiled for, and its key.
struct VariantOptions {
  bool lighting;
  int lights;     // 1 + the last light enabled, at least 1
  int fog;        // 0 off, 1 linear, 2 exp, 3 exp2
  int units[kTextureUnits];  // modeCode of each
  int alphaTest;  // 0 off (or GL_ALWAYS), else 1 + the function's offset from GL_NEVER
  std::array<bool, kTextureUnits> projective;  // q divides per fragment
  unsigned key() const {
    return (lighting ? 1u : 0u) | static_cast<unsigned>(fog) << 1 | static_cast<unsigned>(units[0]) << 3 |
           static_cast<unsigned>(units[1]) << 6 | static_cast<unsigned>(alphaTest) << 9 |
           static_cast<unsigned>(lighting ? lights : 1) << 12 | (projective[0] ? 1u : 0u) << 16 |
           (projective[1] ? 1u : 0u) << 17;
  }
};

ProgramVariant buildVariant(const VariantOptions& o) {
  char defines[256];
  const int lights = o.lighting ? o.lights : 1;
  std::snprintf(defines, sizeof defines,
                "#define LIGHTING %d\n#define LIGHTS %d\n#define FOG %d\n#define UNIT0 %d\n#define UNIT1 %d\n"
                "#define ALPHA_TEST %d\n#define PROJECTIVE0 %d\n#define PROJECTIVE1 %d\n",
                o.lighting ? 1 : 0, lights, o.fog, o.units[0], o.units[1], o.alphaTest, o.projective[0] ? 1 : 0,
                o.projective[1] ? 1 : 0);
  ProgramVariant v;
  v.key = o.key();
  v.lights = lights;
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
    char log[2048] = {};
    glGetProgramInfoLog(v.program, sizeof log, nullptr, log);
    fatal("the program does not link", defines, log);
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
  pointer(kTexCoord, 3, offsetof(Vertex, texCoord));
  pointer(kTexCoord1, 3, offsetof(Vertex, texCoord) + sizeof(float[3]));
  pointer(kNormal, 3, offsetof(Vertex, normal));
}

int modeCode(const TextureUnit& unit) {
  if (!unit.enabled) return 0;
  const TextureInfo& info = textureInfo(unit.bound);
  // An incomplete texture switches its unit off, as in GL.
  if (!info.hasImage || !info.filterComplete) return 0;
  switch (unit.envMode) {
    case ff::kModulate: return 1;
    case ff::kDecal: return 2;
    case ff::kReplace: return info.hasAlpha ? 3 : 6;
    case ff::kAdd: return 4;
    default: return 5;  // combine: texEnvi accepts no other mode
  }
}

int fogCode(const Fog& fog) {
  if (!fog.enabled) return 0;
  return fog.mode == ff::kLinear ? 1 : fog.mode == ff::kExp ? 2 : 3;
}

int lightCount(const DrawState& d) {
  int n = 1;
  for (int i = 0; i < kLights; ++i)
    if (d.lights[i].enabled) n = i + 1;
  return n;
}

int alphaTestCode(const DrawState& d) {
  if (!d.alphaTest || d.alphaFunc == GL_ALWAYS) return 0;
  return 1 + static_cast<int>(d.alphaFunc - GL_NEVER);
}

int combineCode(GLenum f) {
  switch (f) {
    case ff::kReplace: return 0;
    case ff::kModulate: return 1;
    case ff::kAdd: return 2;
    case ff::kDot3Rgb: return 3;
    default: return 4;  // interpolate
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

int operandCode(GLenum o) { return static_cast<int>(o - GL_SRC_COLOR); }  // GL's order

// Makes the variant for the state current.
ProgramVariant& useVariant(const VariantOptions& options) {
  Context& c = context();
  const unsigned key = options.key();
  if (c.currentVariant < c.programs.size() && c.programs[c.currentVariant].key == key)
    return c.programs[c.currentVariant];
  std::size_t i = 0;
  while (i < c.programs.size() && c.programs[i].key != key) ++i;
  if (i == c.programs.size()) c.programs.push_back(buildVariant(options));
  c.currentVariant = i;
  glUseProgram(c.programs[i].program);
  return c.programs[i];
}

UniformValues uniformValues() {
  const Context& c = context();
  const DrawState& d = c.state.draw;
  UniformValues u;
  u.projection = c.projection.back();
  if (d.lighting) {
    const Material& m = d.material;
    constexpr float kSceneAmbient = 0.2f;
    for (int k = 0; k < 3; ++k) u.sceneColor[k] = m.emission[k] + kSceneAmbient * m.ambient[k];
    for (int i = 0; i < kLights; ++i) {
      const Light& l = d.lights[i];
      u.lightOn[i] = l.enabled ? 1 : 0;
      for (int k = 0; k < 4; ++k) u.lightPosition[i * 4 + k] = l.position[k];
      for (int k = 0; k < 3; ++k) {
        u.lightAmbient[i * 3 + k] = l.ambient[k] * m.ambient[k];
        u.lightDiffuse[i * 3 + k] = l.diffuse[k] * m.diffuse[k];
        u.lightSpecular[i * 3 + k] = l.specular[k] * m.specular[k];
      }
    }
    u.shininess = m.shininess;
    u.alpha = m.diffuse[3];
  }
  for (int t = 0; t < kTextureUnits; ++t) {
    const TextureUnit& unit = d.units[t];
    u.combine[t] = combineCode(unit.combineRgb);
    for (int a = 0; a < 3; ++a) {
      u.source[a][t] = sourceCode(unit.source[a]);
      u.operand[a][t] = operandCode(unit.operand[a]);
    }
    for (int k = 0; k < 4; ++k) u.envColor[t * 4 + k] = unit.envColor[k];
  }
  const Fog& f = d.fog;
  if (f.enabled) {
    for (int k = 0; k < 3; ++k) u.fogColor[k] = f.color[k];
    const float span = f.end - f.start;
    u.fog = f.mode == ff::kLinear ? std::array<float, 2>{f.end, span != 0.0f ? 1.0f / span : 0.0f}
                                  : std::array<float, 2>{f.density, 0.0f};
  }
  u.alphaRef = d.alphaRef;
  return u;
}

// Sends the uniforms of the variant whose values differ from what it was
// last sent (a uniform keeps its value per program).
void sendUniforms(ProgramVariant& v, const UniformValues& now) {
  const UniformValues& was = v.sent;
  const GLint* at = v.uniforms.data();
  const auto changed = [&](int uniform, const auto& a, const auto& b) {
    return at[uniform] >= 0 && (!v.sentAny || !(a == b));
  };
  if (changed(kProjection, now.projection, was.projection))
    glUniformMatrix4fv(at[kProjection], 1, GL_FALSE, now.projection.m.data());
  if (changed(kSceneColor, now.sceneColor, was.sceneColor)) glUniform3fv(at[kSceneColor], 1, now.sceneColor.data());
  const int n = v.lights;
  if (changed(kLightOn, now.lightOn, was.lightOn)) glUniform1iv(at[kLightOn], n, now.lightOn.data());
  if (changed(kLightPosition, now.lightPosition, was.lightPosition))
    glUniform4fv(at[kLightPosition], n, now.lightPosition.data());
  if (changed(kLightAmbient, now.lightAmbient, was.lightAmbient))
    glUniform3fv(at[kLightAmbient], n, now.lightAmbient.data());
  if (changed(kLightDiffuse, now.lightDiffuse, was.lightDiffuse))
    glUniform3fv(at[kLightDiffuse], n, now.lightDiffuse.data());
  if (changed(kLightSpecular, now.lightSpecular, was.lightSpecular))
    glUniform3fv(at[kLightSpecular], n, now.lightSpecular.data());
  if (changed(kShininess, now.shininess, was.shininess)) glUniform1f(at[kShininess], now.shininess);
  if (changed(kAlpha, now.alpha, was.alpha)) glUniform1f(at[kAlpha], now.alpha);
  if (changed(kEnvColor, now.envColor, was.envColor))
    glUniform4fv(at[kEnvColor], kTextureUnits, now.envColor.data());
  if (changed(kCombine, now.combine, was.combine)) glUniform1iv(at[kCombine], kTextureUnits, now.combine.data());
  for (int a = 0; a < 3; ++a) {
    if (changed(kSource0 + a, now.source[a], was.source[a]))
      glUniform1iv(at[kSource0 + a], kTextureUnits, now.source[a].data());
    if (changed(kOperand0 + a, now.operand[a], was.operand[a]))
      glUniform1iv(at[kOperand0 + a], kTextureUnits, now.operand[a].data());
  }
  if (changed(kFogColor, now.fogColor, was.fogColor)) glUniform3fv(at[kFogColor], 1, now.fogColor.data());
  if (changed(kFog, now.fog, was.fog)) glUniform2fv(at[kFog], 1, now.fog.data());
  if (changed(kAlphaRef, now.alphaRef, was.alphaRef)) glUniform1f(at[kAlphaRef], now.alphaRef);
  v.sent = now;
  v.sentAny = true;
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
  const DrawState& d = s.draw;
  AttribState& a = c.applied;
  const DrawState& ad = a.draw;
  const bool all = !c.synced;
  if (all || d.blend != ad.blend) setCap(GL_BLEND, d.blend);
  if (all || d.blendSrc != ad.blendSrc || d.blendDst != ad.blendDst) glBlendFunc(d.blendSrc, d.blendDst);
  if (all || d.cullFace != ad.cullFace) setCap(GL_CULL_FACE, d.cullFace);
  if (all || d.cullMode != ad.cullMode) glCullFace(d.cullMode);
  if (all || d.depthTest != ad.depthTest) setCap(GL_DEPTH_TEST, d.depthTest);
  if (all || d.depthMask != ad.depthMask) glDepthMask(d.depthMask ? GL_TRUE : GL_FALSE);
  if (all || d.viewport != ad.viewport) glViewport(d.viewport[0], d.viewport[1], d.viewport[2], d.viewport[3]);
  if (all || d.colorMask != ad.colorMask)
    glColorMask(d.colorMask[0], d.colorMask[1], d.colorMask[2], d.colorMask[3]);
  if (all || d.scissorTest != ad.scissorTest) setCap(GL_SCISSOR_TEST, d.scissorTest);
  if (all || d.scissor != ad.scissor) glScissor(d.scissor[0], d.scissor[1], d.scissor[2], d.scissor[3]);
  if (all || s.clearColor != a.clearColor)
    glClearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
  if (all || s.clearDepth != a.clearDepth) glClearDepthf(s.clearDepth);
  for (int u = 0; u < kTextureUnits; ++u) {
    if (all || d.units[u].bound != ad.units[u].bound) {
      glActiveTexture(GL_TEXTURE0 + u);
      glBindTexture(GL_TEXTURE_2D, d.units[u].bound);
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
  const DrawState& d = c.state.draw;
  const VariantOptions options{d.lighting, lightCount(d), fogCode(d.fog), {modeCode(d.units[0]), modeCode(d.units[1])},
                               alphaTestCode(d), c.batchProjective};
  sendUniforms(useVariant(options), uniformValues());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.batch.size() * sizeof(Vertex)), c.batch.data(),
               GL_STREAM_DRAW);
  const GLsizei count = static_cast<GLsizei>(c.batch.size());
  if (c.batchKind == BatchKind::Lines) {
    glDrawArrays(GL_LINES, 0, count);
  } else if (c.batchKind == BatchKind::WideLines && d.cullFace) {
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glEnable(GL_CULL_FACE);
  } else {
    glDrawArrays(GL_TRIANGLES, 0, count);
  }
  c.batch.clear();
  c.batchProjective = {false, false};
  ++c.drawsThisFrame;
}

}  // namespace gl_layer
