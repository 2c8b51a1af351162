// gl_layer_program.cpp: the variants of the program that stands in for the
// fixed-function pipeline (their sources: gl_layer_shader.cpp), their
// uniforms, and the draw of a batch through them.
//
// A variant is built the first time the state asks for it and kept; only
// the uniforms whose values changed since it last drew are sent.
#include "platform/gl_layer/gl_layer_state.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace gl_layer {

namespace {

// Each unit's coordinates at location kTexCoord0 + unit.
enum Attribute : GLuint { kPosition, kColor, kNormal, kTexCoord0 };

// Where each uniform lives in a variant's location table.
enum Uniform {
  // The values index both kUniformNames and a variant's `uniforms`, so an entry added, moved or
  // removed here needs the same change at the same place in the names below.
  kProjection, kSceneColor, kLightOn, kLightPosition, kLightAmbient, kLightDiffuse, kLightSpecular,
  kShininess, kAlpha, kEnvColor, kFogColor, kFog, kAlphaRef, kUniformCount
};
// The array takes its size from the enum, so a forgotten name would still compile and leave a null
// pointer in the last slot for glGetUniformLocation to be handed.
constexpr const char* kUniformNames[kUniformCount] = {
    "uProjection", "uSceneColor", "uLightOn", "uLightPosition", "uLightAmbient", "uLightDiffuse", "uLightSpecular",
    "uShininess",  "uAlpha",      "uEnvColor", "uFogColor",     "uFog",          "uAlphaRef"};
static_assert(kUniformCount <= kMaxUniforms);

// A program that does not build would draw nothing, or garbage: the layer
// stops with its source and GLES's log.
[[noreturn]] void fatal(const char* what, const std::string& source, const char* log) {
  std::fprintf(stderr, "GL layer: %s, variant:\n%s%s\n", what, source.c_str(), log);
  std::abort();
}

// Hands back a compiled shader that the caller must delete. There is no failure value to check,
// since fatal() aborts the process.
GLuint compile(GLenum type, const std::string& source) {
  const GLuint shader = glCreateShader(type);
  // glShaderSource wants the address of an array of strings, hence the named pointer. The null
  // length array makes it read up to the terminating zero.
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zeroed so that an empty log still prints as an empty string; a longer log is cut at 2047
    // characters.
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    fatal(type == GL_VERTEX_SHADER ? "the vertex shader does not compile" : "the fragment shader does not compile",
          source, log);
  }
  return shader;
}

// Compiles, links and prepares one program, and leaves it current as a side effect. What is fixed
// for the program's whole life (attribute locations, uniform locations, sampler units) is settled
// here, so a draw has just the changing uniforms to send.
ProgramVariant buildVariant(const VariantOptions& o) {
  ProgramVariant v;
  v.options = o;
  // sendUniforms uses this as the element count of the light arrays. It stays at 1 without
  // lighting, the same floor lightCount keeps.
  v.lights = o.lighting ? o.lights : 1;
  const std::string vertexSource = vertexShaderSource(o), fragmentSource = fragmentShaderSource(o);
  const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
  v.program = glCreateProgram();
  glAttachShader(v.program, vs);
  glAttachShader(v.program, fs);
  // GL reads these bindings when it links, so they must come before glLinkProgram. Binding a name
  // that the variant's source lacks is allowed.
  glBindAttribLocation(v.program, kPosition, "aPosition");
  glBindAttribLocation(v.program, kColor, "aColor");
  glBindAttribLocation(v.program, kNormal, "aNormal");
  for (int u = 0; u < kTextureUnits; ++u)
    glBindAttribLocation(v.program, kTexCoord0 + u, ("aTexCoord" + std::to_string(u)).c_str());
  glLinkProgram(v.program);
  GLint ok = 0;
  glGetProgramiv(v.program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(v.program, sizeof log, nullptr, log);
    fatal("the program does not link", vertexSource + fragmentSource, log);
  }
  // The program keeps its attached shaders alive, so deleting them now merely drops our own hold
  // on them.
  glDeleteShader(vs);
  glDeleteShader(fs);
  // glUniform1i below writes to the program in use, so this one has to be current first.
  glUseProgram(v.program);
  // A uniform that this variant does not use gets location -1, which sendUniforms takes as the
  // sign to skip it.
  for (int u = 0; u < kUniformCount; ++u)
    v.uniforms[u] = glGetUniformLocation(v.program, kUniformNames[u]);
  // Sampler u reads texture unit u in every variant. The program remembers that, so it is set once
  // here and left out of sendUniforms.
  for (int u = 0; u < kTextureUnits; ++u) {
    const GLint sampler = glGetUniformLocation(v.program, ("uSampler" + std::to_string(u)).c_str());
    if (sampler >= 0) glUniform1i(sampler, u);
  }
  return v;
}

// The vertex buffer's layout, shared by every variant (their attributes
// are bound to the same locations): a batch's vertices carry the
// coordinates of its first `units` units, so the stride follows it.
void pointAttributes(int units) {
  Context& c = context();
  // The buffer is made at the first draw and stays bound: the pointers set below refer to whatever
  // buffer is bound at that moment, and drawBatch fills it through the same binding.
  if (c.buffer == 0) {
    glGenBuffers(1, &c.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, c.buffer);
  }
  // The attribute pointers outlive a glBufferData on the same buffer, so they need setting again
  // just when the number of units changes the stride.
  if (c.bufferLayoutUnits == units) return;
  const auto stride = static_cast<GLsizei>(sizeof(float) * vertexFloats(units));
  // With a buffer bound, GL takes the last argument as a byte offset into it, though its type is a
  // pointer.
  const auto pointer = [stride](GLuint index, GLint size, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  };
  pointer(kPosition, 4, offsetof(Vertex, position));
  pointer(kColor, 4, offsetof(Vertex, color));
  pointer(kNormal, 3, offsetof(Vertex, normal));
  // Unit 1's coordinates start 12 bytes after unit 0's. Units the batch does not carry are
  // switched off, because an earlier batch with more units may have left them on and they would
  // read beyond the vertex. With 4 units offered and 2 in the batch, 0 and 1 are pointed, 2 and 3
  // disabled.
  for (int u = 0; u < c.offeredUnits; ++u) {
    if (u < units)
      pointer(kTexCoord0 + u, 3, offsetof(Vertex, texCoord) + sizeof(float[3]) * u);
    else
      glDisableVertexAttribArray(kTexCoord0 + u);
  }
  c.bufferLayoutUnits = units;
}

CombineSource combineSource(GLenum s) {
  switch (s) {
    case GL_TEXTURE: return CombineSource::Texture;
    case ff::kConstant: return CombineSource::Constant;
    case ff::kPrimaryColor: return CombineSource::PrimaryColor;
    default: return CombineSource::Previous;  // texEnvi accepts no other source
  }
}

// Whatever is not one of the four named functions comes out as Interpolate, so a function newly
// let into the state needs its own case here.
CombineFunction combineFunction(GLenum f) {
  switch (f) {
    case ff::kReplace: return CombineFunction::Replace;
    case ff::kModulate: return CombineFunction::Modulate;
    case ff::kAdd: return CombineFunction::Add;
    case ff::kDot3Rgb: return CombineFunction::Dot3;
    default: return CombineFunction::Interpolate;
  }
}

// Describes one unit for the shader source. A unit that is off returns the untouched default, so
// settings left over on it do not ask for another variant.
UnitProgram unitProgram(const TextureUnit& unit, bool projective) {
  UnitProgram p;
  if (!unit.enabled) return p;
  const TextureInfo& info = textureInfo(unit.bound);
  // An incomplete texture switches its unit off, as in GL.
  if (!info.hasImage || !info.filterComplete) return p;
  p.projective = projective;
  switch (unit.envMode) {
    case ff::kModulate: p.mode = UnitMode::Modulate; break;
    case ff::kDecal: p.mode = UnitMode::Decal; break;
    // GL's replace takes alpha from the texture just when it has some; otherwise the incoming
    // alpha passes through, which needs different shader code.
    case ff::kReplace: p.mode = info.hasAlpha ? UnitMode::Replace : UnitMode::ReplaceKeepingAlpha; break;
    case ff::kAdd: p.mode = UnitMode::Add; break;
    default:  // combine: texEnvi accepts no other mode
      p.mode = UnitMode::Combine;
      p.function = combineFunction(unit.combineRgb);
      for (int a = 0; a < 3; ++a) {
        p.source[a] = combineSource(unit.source[a]);
        // The four operands run from 0x0300 (GL_SRC_COLOR) to 0x0303 (GL_ONE_MINUS_SRC_ALPHA), so
        // the difference is 0 to 3 and CombineOperand must list them in that order.
        p.operand[a] = static_cast<CombineOperand>(unit.operand[a] - GL_SRC_COLOR);  // GL's order
      }
      break;
  }
  return p;
}

// 0 is no fog, 1 linear, 2 exponential, and 3 any remaining mode.
int fogCode(const Fog& fog) {
  if (!fog.enabled) return 0;
  return fog.mode == ff::kLinear ? 1 : fog.mode == ff::kExp ? 2 : 3;
}

// The highest enabled light plus one, not the number enabled: with lights 0 and 2 on it is 3, and
// light 1 travels along with its lightOn at 0. With no light on it is still 1, as a GLSL array
// cannot have zero elements.
int lightCount(const DrawState& d) {
  int n = 1;
  for (int i = 0; i < kLights; ++i)
    if (d.lights[i].enabled) n = i + 1;
  return n;
}

// GL_ALWAYS lets every fragment through, so it shares code 0 with a disabled test. The others
// count from GL_NEVER: GL_NEVER is 1, GL_LESS 2, GL_GEQUAL 7.
int alphaTestCode(const DrawState& d) {
  if (!d.alphaTest || d.alphaFunc == GL_ALWAYS) return 0;
  return 1 + static_cast<int>(d.alphaFunc - GL_NEVER);
}

// Gathers what decides the shader's source, and is the key under which a variant is found again.
// Anything that can travel as a value belongs in uniformValues instead, or each new value would
// cost a compile and link.
VariantOptions variantOptions() {
  const Context& c = context();
  const DrawState& d = c.state.draw;
  VariantOptions o;
  o.lighting = d.lighting;
  // Held at 1 while unlit, so that switching lights on or off then does not call for a new
  // program.
  o.lights = d.lighting ? lightCount(d) : 1;
  o.fog = fogCode(d.fog);
  o.alphaTest = alphaTestCode(d);
  for (int u = 0; u < c.batchUnits; ++u) o.units[u] = unitProgram(d.units[u], c.batchProjective[u]);
  return o;
}

// Makes the variant for the state current.
ProgramVariant& useVariant(const VariantOptions& options) {
  // The fast path trusts that currentVariant names the program GLES is using, so a glUseProgram
  // elsewhere would have to keep it in step. The size test covers the empty list before the first
  // draw. The reference points into c.programs, so it should be used before another variant is
  // asked for.
  Context& c = context();
  if (c.currentVariant < c.programs.size() && c.programs[c.currentVariant].options == options)
    return c.programs[c.currentVariant];
  std::size_t i = 0;
  while (i < c.programs.size() && !(c.programs[i].options == options)) ++i;
  // A new variant lands at index i, which was the size before the push.
  if (i == c.programs.size()) c.programs.push_back(buildVariant(options));
  c.currentVariant = i;
  glUseProgram(c.programs[i].program);
  return c.programs[i];
}

// Collects the values for the current state. Groups that are switched off keep their initial
// values, so changes to, say, the fog colour while fog is off cause no sending.
UniformValues uniformValues() {
  const Context& c = context();
  const DrawState& d = c.state.draw;
  UniformValues u;
  u.projection = c.projection.back();
  if (d.lighting) {
    const Material& m = d.material;
    constexpr float kSceneAmbient = 0.2f;
    // The light that no lamp gives: with no emission and an ambient of 0.5, a channel comes to
    // 0.1.
    for (int k = 0; k < 3; ++k) u.sceneColor[k] = m.emission[k] + kSceneAmbient * m.ambient[k];
    // Every light is filled in, enabled or not; sendUniforms cuts the arrays to the variant's
    // count. The arrays are flat, so light 2's position starts at element 8 and its colours at
    // element 6.
    for (int i = 0; i < kLights; ++i) {
      const Light& l = d.lights[i];
      u.lightOn[i] = l.enabled ? 1 : 0;
      for (int k = 0; k < 4; ++k) u.lightPosition[i * 4 + k] = l.position[k];
      for (int k = 0; k < 3; ++k) {
        // Light and material are multiplied here once per batch, so the shader needs no material
        // colours of its own: 0.5 of light on 0.8 of material is sent as 0.4.
        u.lightAmbient[i * 3 + k] = l.ambient[k] * m.ambient[k];
        u.lightDiffuse[i * 3 + k] = l.diffuse[k] * m.diffuse[k];
        u.lightSpecular[i * 3 + k] = l.specular[k] * m.specular[k];
      }
    }
    u.shininess = m.shininess;
    // In GL the alpha of a lit vertex is the material's diffuse alpha, whatever the lights hold.
    u.alpha = m.diffuse[3];
  }
  for (int t = 0; t < c.batchUnits; ++t)
    for (int k = 0; k < 4; ++k) u.envColor[t * 4 + k] = d.units[t].envColor[k];
  const Fog& f = d.fog;
  if (f.enabled) {
    for (int k = 0; k < 3; ++k) u.fogColor[k] = f.color[k];
    // GL's linear fog factor is (end - z) / (end - start), so the end and the reciprocal of the
    // span are sent. From 10 to 50 that is {50, 0.025}, and z = 20 gives 30 * 0.025 = 0.75. An
    // empty span sends 0 instead of dividing by zero.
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
  // The variant's program must already be current, since the glUniform calls write to the program
  // in use.
  const UniformValues& was = v.sent;
  const GLint* at = v.uniforms.data();
  // A negative location means the variant lacks the uniform. Until the first sending `sent` says
  // nothing about what GLES holds, so everything goes out then.
  const auto changed = [&](int uniform, const auto& a, const auto& b) {
    return at[uniform] >= 0 && (!v.sentAny || !(a == b));
  };
  if (changed(kProjection, now.projection, was.projection))
    glUniformMatrix4fv(at[kProjection], 1, GL_FALSE, now.projection.m.data());
  if (changed(kSceneColor, now.sceneColor, was.sceneColor)) glUniform3fv(at[kSceneColor], 1, now.sceneColor.data());
  // Whole arrays are compared, but just the first n lights are sent.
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
  if (changed(kFogColor, now.fogColor, was.fogColor)) glUniform3fv(at[kFogColor], 1, now.fogColor.data());
  if (changed(kFog, now.fog, was.fog)) glUniform2fv(at[kFog], 1, now.fog.data());
  if (changed(kAlphaRef, now.alphaRef, was.alphaRef)) glUniform1f(at[kAlphaRef], now.alphaRef);
  // Values without a location are recorded too; locations do not change after linking, so they
  // could not be sent later either.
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

// Brings GLES in line with the layer's state by comparing it with `applied`, the copy of what was
// last sent. Code that changes one of these GLES settings directly must put it back, update
// `applied` or clear `synced`, or a later comparison would skip a needed call.
void sync() {
  Context& c = context();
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
  // Binding goes through the active unit, so this loop moves it, and the line after the loop has
  // to set the state's own unit again.
  for (int u = 0; u < c.offeredUnits; ++u) {
    if (all || d.units[u].bound != ad.units[u].bound) {
      glActiveTexture(GL_TEXTURE0 + u);
      glBindTexture(GL_TEXTURE_2D, d.units[u].bound);
    }
  }
  glActiveTexture(GL_TEXTURE0 + s.activeUnit);
  // Must follow every comparison above, as `ad` refers into the copy being overwritten.
  a = s;
  c.synced = true;
}

// Draws the queued vertices with the state as it stands now, so state that affects them must not
// change before this runs. An empty batch returns at once and leaves a pending clear pending.
void drawBatch() {
  Context& c = context();
  if (c.batch.empty()) return;
  // The clear was asked for before these vertices, so it has to reach GLES first or it would wipe
  // them out.
  runPendingClear();
  sync();
  const DrawState& d = c.state.draw;
  sendUniforms(useVariant(variantOptions()), uniformValues());
  // Comes before glBufferData because the first call creates and binds the buffer.
  pointAttributes(c.batchUnits);
  // Fresh storage for each batch lets the driver keep the old contents for draws still under way
  // instead of waiting for them.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.batch.size() * sizeof(float)), c.batch.data(),
               GL_STREAM_DRAW);
  // The batch counts floats, not vertices: at 14 floats a vertex, 42 floats make 3.
  const auto count = static_cast<GLsizei>(c.batch.size() / static_cast<std::size_t>(vertexFloats(c.batchUnits)));
  if (c.batchKind == BatchKind::Lines) {
    glDrawArrays(GL_LINES, 0, count);
  } else if (c.batchKind == BatchKind::WideLines && d.cullFace) {
    // GL does not cull lines, but these are drawn as triangles that may face either way. Culling
    // is switched back on afterwards so that GLES still matches `applied`.
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glEnable(GL_CULL_FACE);
  } else {
    glDrawArrays(GL_TRIANGLES, 0, count);
  }
  c.batch.clear();
  // The projective flags belong to the batch just drawn, and the next one starts without any.
  c.batchProjective = {};
  ++c.drawsThisFrame;
}

}  // namespace gl_layer
