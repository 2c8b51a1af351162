// gl_layer_shader.cpp: the source of each variant of the program that
// stands in for the fixed-function pipeline.
//
// A variant is compiled for one combination of lighting, fog, the alpha
// test and each texture unit's environment (as GL drivers build their
// fixed-function variants), so a software rasteriser runs no code for what
// is switched off and no branch on what a uniform might say: a unit that is
// off has no coordinates, no sampler and no step, and a combine unit is
// written out as its own function of its own arguments.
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
// Fragment stage: the units in order, each sampled at (s/q, t/q) divided
// per fragment (where some q of the batch is not 1), each modulate, decal,
// replace (on a texture without alpha keeping the colour's alpha), add or
// combine (replace, modulate, add or dot3 of two arguments, or interpolate
// a0 a2 + a1 (1 - a2) of three; each argument the texel, the constant, the
// primary colour or the previous unit's result, as its colour, its alpha,
// or one minus either; the alpha is texel alpha x previous alpha), then fog
// on the eye distance d = |z_eye|: f = (end - d) / (end - start),
// exp(-density d) or exp(-(density d)^2), clamped, colour = f c + (1 - f)
// fog colour; then the alpha test against the reference.
#include "platform/gl_layer/gl_layer_state.h"

#include <cstdio>
#include <string>

namespace gl_layer {

namespace {

const char* const kVertexHead = R"(attribute vec4 aPosition;
attribute vec4 aColor;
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
varying float vFogDistance;
)";

const char* const kVertexBody = R"(  gl_Position = uProjection * aPosition;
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

const char* const kFragmentHead = R"(#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform vec4 uEnvColor[UNITS];
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform float uAlphaRef;
varying vec4 vColor;
varying float vFogDistance;
)";

const char* const kFragmentTail = R"(#if FOG != 0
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

std::string defines(const VariantOptions& o) {
  char text[160];
  std::snprintf(text, sizeof text, "#define LIGHTING %d\n#define LIGHTS %d\n#define FOG %d\n#define ALPHA_TEST %d\n#define UNITS %d\n",
                o.lighting ? 1 : 0, o.lighting ? o.lights : 1, o.fog, o.alphaTest, kTextureUnits);
  return text;
}

// One combine argument: its source as colour, alpha or one minus either.
std::string argument(CombineSource source, CombineOperand operand, const std::string& unit) {
  const std::string value = source == CombineSource::Texture        ? "t"
                            : source == CombineSource::Constant     ? "uEnvColor[" + unit + "]"
                            : source == CombineSource::PrimaryColor ? "vColor"
                                                                    : "c";
  switch (operand) {
    case CombineOperand::Color: return value + ".rgb";
    case CombineOperand::OneMinusColor: return "(1.0 - " + value + ".rgb)";
    case CombineOperand::Alpha: return "vec3(" + value + ".a)";
    case CombineOperand::OneMinusAlpha: return "vec3(1.0 - " + value + ".a)";
  }
  return value;
}

// What a unit makes of the previous result c and its texel t.
std::string unitResult(const UnitProgram& u, const std::string& unit) {
  switch (u.mode) {
    case UnitMode::Modulate: return "c * t";
    case UnitMode::Decal: return "vec4(mix(c.rgb, t.rgb, t.a), c.a)";
    case UnitMode::Replace: return "t";
    case UnitMode::Add: return "vec4(min(c.rgb + t.rgb, 1.0), c.a * t.a)";
    case UnitMode::ReplaceKeepingAlpha: return "vec4(t.rgb, c.a)";
    case UnitMode::Off:
    case UnitMode::Combine: break;
  }
  const auto arg = [&](int i) { return argument(u.source[i], u.operand[i], unit); };
  std::string rgb;
  switch (u.function) {
    case CombineFunction::Replace: rgb = arg(0); break;
    case CombineFunction::Modulate: rgb = arg(0) + " * " + arg(1); break;
    case CombineFunction::Add: rgb = arg(0) + " + " + arg(1); break;
    case CombineFunction::Dot3: rgb = "vec3(4.0 * dot(" + arg(0) + " - 0.5, " + arg(1) + " - 0.5))"; break;
    case CombineFunction::Interpolate: rgb = "mix(" + arg(1) + ", " + arg(0) + ", " + arg(2) + ")"; break;
  }
  return "vec4(clamp(" + rgb + ", 0.0, 1.0), c.a * t.a)";
}

}  // namespace

std::string vertexShaderSource(const VariantOptions& o) {
  std::string head = defines(o) + kVertexHead, body = "void main() {\n";
  for (int k = 0; k < kTextureUnits; ++k) {
    if (o.units[k].mode == UnitMode::Off) continue;
    const std::string n = std::to_string(k);
    head += "attribute vec3 aTexCoord" + n + ";\nvarying vec3 vTexCoord" + n + ";\n";
    body += "  vTexCoord" + n + " = aTexCoord" + n + ";\n";
  }
  return head + body + kVertexBody;
}

std::string fragmentShaderSource(const VariantOptions& o) {
  std::string head = defines(o) + kFragmentHead, body = "void main() {\n  vec4 c = vColor;\n";
  for (int k = 0; k < kTextureUnits; ++k) {
    const UnitProgram& u = o.units[k];
    if (u.mode == UnitMode::Off) continue;
    const std::string n = std::to_string(k);
    head += "uniform sampler2D uSampler" + n + ";\nvarying vec3 vTexCoord" + n + ";\n";
    const std::string sample = u.projective ? "texture2DProj(uSampler" + n + ", vTexCoord" + n + ")"
                                            : "texture2D(uSampler" + n + ", vTexCoord" + n + ".xy)";
    body += "  {\n    vec4 t = " + sample + ";\n    c = " + unitResult(u, n) + ";\n  }\n";
  }
  return head + body + kFragmentTail;
}

}  // namespace gl_layer
