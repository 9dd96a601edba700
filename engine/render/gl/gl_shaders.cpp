// GLSL of the renderer: the mesh pass (posed figures, sun with a shadow map, hemisphere
// ambient, glow, fog), the shadow pass (the same posing) and the UI pass.
#include <stdexcept>

#include "engine/render/gl/gl_internal.h"

namespace horde::gl {

namespace {

// Compiles one shader stage and passes its ownership to the caller. On failure the log is copied
// out before the shader object is deleted, and the exception carries the program's name and that
// log.
GLuint compile(const char* name, GLenum kind, const std::string& source) {
  GLuint s = glCreateShader(kind);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[4096] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error(std::string("shader ") + name + ": " + log);
  }
  return s;
}

// Posing of figure meshes by rigid parts; shared by the main and the shadow pass.
constexpr const char* kPosing = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec3 aPivot;
layout(location = 5) in float aPart;
layout(location = 6) in mat4 iModel;
layout(location = 10) in vec4 iTint;
layout(location = 11) in vec4 iPose;
layout(location = 12) in vec4 iPose2;
uniform int uFigure;
uniform float uHipY;

mat3 turnX(float a) {
  float c = cos(a), s = sin(a);
  return mat3(1.0, 0.0, 0.0, 0.0, c, s, 0.0, -s, c);
}

void pose(out vec3 p, out vec3 n) {
  p = aPosition;
  n = aNormal;
  if (uFigure == 0) return;
  int part = int(aPart + 0.5);
  float phase = iPose.x, stride = iPose.y, lunge = iPose.z, fall = iPose.w;
  float cower = iPose2.x, bob = iPose2.y;
  float swing = sin(phase);
  float a = 0.0;
  if (part == 4) a = swing * 0.7 * stride;
  else if (part == 5) a = -swing * 0.7 * stride;
  else if (part == 2) a = -swing * 0.6 * stride - lunge * 1.2 - cower * 2.3;
  else if (part == 3) a = swing * 0.6 * stride - lunge * 1.2 - cower * 2.3;
  else if (part == 1) a = -0.2 * lunge + 0.5 * cower;
  mat3 r = turnX(a);
  p = aPivot + r * (p - aPivot);
  n = r * n;
  if (part <= 3) {
    vec3 hip = vec3(0.0, uHipY, 0.0);
    mat3 l = turnX(lunge * 0.45 + cower * 0.55 + stride * 0.1);
    p = hip + l * (p - hip);
    n = l * n;
  }
  p.y = p.y * (1.0 - 0.28 * cower) + bob;
  if (fall > 0.0) {
    mat3 f = turnX(-fall * 1.5708);
    p = f * p;
    n = f * n;
    p.y += fall * 0.16;
  }
}
)";

}  // namespace

GLuint buildProgram(const char* name, const std::string& vertex, const std::string& fragment) {
  const GLuint vs = compile(name, GL_VERTEX_SHADER, vertex);
  const GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragment);
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it together with the program. From here
  // the program handle is the one thing left to clean up.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[4096] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    throw std::runtime_error(std::string("shader program ") + name + ": " + log);
  }
  return p;
}

// Both variants share the posing code, so a figure's shadow follows its body. A vertex first turns
// around its part's pivot, then body, head and arms (parts 0 to 3) lean around the hip, then
// cowering squashes the height (to 72 percent at cower 1), and last a fall tips the whole figure
// around the origin. Each step works on the result of the one before, so their order matters.
std::string sceneVertexShader(bool shadowPass) {
  std::string s = "#version 330 core\n";
  s += kPosing;
  if (shadowPass)
    return s + R"(
uniform mat4 uLightViewProj;
void main() {
  vec3 p, n;
  pose(p, n);
  gl_Position = uLightViewProj * (iModel * vec4(p, 1.0));
}
)";
  // For objects that are not figures, iPose2.z is a cell size in metres and iPose2.w the cells per
  // texture repeat. A 4 m side with 1.5 m cells gives floor(4 / 1.5 + 0.5) = 3 whole cells; with w
  // = 2 the texture repeats 1.5 times. This expects mesh positions from -0.5 to 0.5.
  return s + R"(
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vTint;
out vec3 vWorld;
out vec4 vLight;
void main() {
  vec3 p, n;
  pose(p, n);
  vec4 world = iModel * vec4(p, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(iModel) * n;
  vUv = aUv;
  if (uFigure == 0 && iPose2.z > 0.0) {
    // Laid in metres: whole cells over the object's size, projected along the face's axis.
    vec3 size = vec3(length(iModel[0].xyz), length(iModel[1].xyz), length(iModel[2].xyz));
    vec3 cells = max(vec3(1.0), floor(size / iPose2.z + 0.5));
    vec3 t = (aPosition + 0.5) * cells / iPose2.w;
    vec3 a = abs(aNormal);
    if (a.y >= a.x && a.y >= a.z) vUv = t.xz;
    else if (a.x >= a.z) vUv = vec2(t.z, -t.y);
    else vUv = vec2(t.x, -t.y);
  }
  vColor = aColor;
  vTint = iTint;
  vLight = uLightViewProj * world;
  gl_Position = uViewProj * world;
}
)";
}

// Points outside the shadow map count as lit. The depth bias grows from 0.0002 on faces turned to
// the sun to 0.001 on grazing ones, which would otherwise shadow themselves. Glow is mixed in
// after the light and the tone curve, so a glow of 1 ignores both, yet fog still covers it.
std::string sceneFragmentShader() {
  return R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vTint;
in vec3 vWorld;
in vec4 vLight;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadow;
uniform int uShadows;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec3 uCamera;
out vec4 fragColor;

float sunShadow(vec3 n) {
  if (uShadows == 0) return 1.0;
  vec3 c = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
  float bias = 0.0002 + 0.0008 * (1.0 - max(dot(n, uToLight), 0.0));
  vec2 texel = 1.0 / vec2(textureSize(uShadow, 0));
  // Four bilinear (hardware-compared) taps: soft edges at a quarter of a 3x3 kernel's cost.
  float lit = 0.0;
  lit += texture(uShadow, vec3(c.xy + vec2(-0.5, -0.5) * texel, c.z - bias));
  lit += texture(uShadow, vec3(c.xy + vec2(0.5, -0.5) * texel, c.z - bias));
  lit += texture(uShadow, vec3(c.xy + vec2(-0.5, 0.5) * texel, c.z - bias));
  lit += texture(uShadow, vec3(c.xy + vec2(0.5, 0.5) * texel, c.z - bias));
  return lit * 0.25;
}

void main() {
  vec4 tex = texture(uTexture, vUv);
  float alpha = tex.a * vTint.a;
  if (alpha < 0.02) discard;
  vec3 n = normalize(vNormal);
  vec3 albedo = tex.rgb * vColor.rgb * vTint.rgb;
  float sun = max(dot(n, uToLight), 0.0) * sunShadow(n);
  vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vec3 color = albedo * (ambient + uLightColor * sun);
  // Soft shoulder: white walls in full sun stay off pure white, shadows keep some detail.
  color = vec3(1.0) - exp(-color * 1.55);
  color = mix(color, vColor.rgb * (0.55 + 0.45 * vTint.rgb) * 1.1, vColor.a);
  float d = length(vWorld - uCamera);
  float fog = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  color = mix(color, uFogColor, fog * 0.9);
  fragColor = vec4(color, alpha);
}
)";
}

// The backdrop: a sky that pales towards the horizon, and beyond the scene's ground an earth
// colour fading into the fog, so the world never ends in a flat colour.
std::string skyVertexShader() {
  // One triangle made from gl_VertexID alone: ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3),
  // which covers the whole screen without a vertex buffer. With z equal to w it lies exactly on
  // the far plane.
  return R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";
}

// Unprojects each pixel to a view ray. Below the horizon the ray meets the ground after camera
// height / -dir.y: from 10 m up with dir.y = -0.1 that is 100 m. The fog formula and its 90
// percent limit match the scene shader, so the backdrop and real ground fade alike.
std::string skyFragmentShader() {
  return R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uCamera;
uniform vec3 uSky;
uniform vec3 uFogColor;
uniform vec3 uEarth;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
  vec4 far = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCamera);
  if (dir.y >= 0.0) {
    fragColor = vec4(mix(uFogColor, uSky * 0.85, pow(dir.y, 0.6)), 1.0);
    return;
  }
  // Where the ray meets the ground plane, and how deep in the fog that is.
  float t = uCamera.y > 0.0 ? uCamera.y / -dir.y : 1e6;
  float fog = clamp((t - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  fragColor = vec4(mix(uEarth, uFogColor, fog * 0.9), 1.0);
}
)";
}

std::string shadowFragmentShader() {
  return "#version 330 core\nvoid main() {}\n";
}

// Takes pixels with the origin at the top left and y down, hence the flipped y: on a 1280x720
// screen (0,0) becomes (-1,1) and (1280,720) becomes (1,-1).
std::string uiVertexShader() {
  return R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";
}

// There is no branch for the single-channel font atlas, so glyph coverage has to reach alpha
// through the texture's own setup, such as a swizzle.
std::string uiFragmentShader() {
  return R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = texture(uTexture, vUv) * vColor;
}
)";
}

}  // namespace horde::gl
