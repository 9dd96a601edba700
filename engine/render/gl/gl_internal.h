#pragma once
// Inside of the GL renderer (GL types live here, never in gl_renderer.h).
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/string_hash.h"
#include "engine/render/gl/font_atlas.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/mesh_library.h"
#include "engine/render/gl/pose.h"
#include "engine/render/gl/text_layout.h"

namespace horde {

class Camera;
class RenderAssets;
class UiSystem;
class Gui;
struct UiPlacement;

namespace gl {

// Compiles and links; throws std::runtime_error with the driver's log.
GLuint buildProgram(const char* name, const std::string& vertex, const std::string& fragment);
std::string sceneVertexShader(bool shadowPass);
std::string sceneFragmentShader();
std::string shadowFragmentShader();
std::string skyVertexShader();
std::string skyFragmentShader();
std::string uiVertexShader();
std::string uiFragmentShader();

// Per-instance data of a mesh draw (attribute locations 6..12).
struct Instance {
  glm::mat4 model;
  glm::vec4 tint;   // material colour
  glm::vec4 pose;   // stride phase, stride, lunge, fall
  glm::vec4 pose2;  // figures: cower, bob; other meshes: texture cell metres, cells per tile
};

struct GpuMesh {
  GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
  GLsizei indexCount = 0;
  float hipHeight = 0;
  bool figure = false;
  glm::vec3 center{0.0f};
  float radius = 1;
};

struct Batch {
  int mesh = 0;
  GLuint texture = 0;
  bool transparent = false;
  std::vector<Instance> instances;
  float sortDepth = 0;  // transparent batches: far ones first
  size_t first = 0;     // where its instances start in the frame's instance buffer
};

struct UiVertex {
  float x, y, u, v;
  float r, g, b, a;
};

}  // namespace gl

struct GlRenderer::Impl {
  World& world;
  RendererDef def;
  RenderStats stats;
  std::unique_ptr<FontAtlas> font;

  GLuint sceneProgram = 0, shadowProgram = 0, uiProgram = 0, skyProgram = 0;
  GLuint emptyVao = 0;  // the backdrop's full-screen triangle needs no vertex data
  GLuint instanceBuffer = 0;
  float farFigureDistance = 32;  // metres (at scale 1) beyond which figures are drawn simpler
  size_t instanceCapacity = 0;
  GLuint shadowFbo = 0, shadowTexture = 0;
  GLuint whiteTexture = 0, fontTexture = 0;

  uint32_t fontGeneration = ~0u;
  GLuint uiVao = 0, uiBuffer = 0;
  size_t uiCapacity = 0;

  std::vector<gl::GpuMesh> meshes;           // by GeneratedMesh × 2, the far version second
  std::vector<gl::Instance> frameInstances;  // every batch's instances, uploaded once a frame
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> meshByPath;
  struct GpuTexture {
    GLuint id = 0;
    TextureTiling tiling;
  };
  std::unordered_map<std::string, GpuTexture, StringHash, std::equal_to<>> textures;
  GpuTexture white;  // what an empty texture path draws with
  std::unordered_map<std::string, PoseKind, StringHash, std::equal_to<>> poseKinds;
  glm::vec3 toLight{0.4f, 0.85f, 0.3f};  // of the frame being drawn
  glm::vec3 lightColor{1.0f, 0.96f, 0.88f};
  bool lightShadows = true;
  glm::mat4 lightViewProj{1.0f};
  std::unordered_map<uint64_t, size_t> batchIndex;
  std::vector<gl::Batch> batches;
  std::vector<size_t> order;

  // UI draw list of the frame: vertices grouped into runs by texture.
  std::vector<gl::UiVertex> uiVertices;
  struct UiRun {
    GLuint texture;
    size_t first, count;
  };
  std::vector<UiRun> uiRuns;
  std::vector<GlyphQuad> glyphs;
  std::vector<TextRun> runs;

  Impl(World& w, RendererDef d) : world(w), def(d) {}
  ~Impl();

  void init();
  int meshFor(const std::string& path);
  const GpuTexture& texture(const std::string& path);
  GLuint upload(const ImageRgba& image, bool repeat);

  // Scene (gl_scene.cpp).
  void gather(const Camera& camera, float aspect);
  void drawScene(const Camera* camera, int width, int height);
  PoseKind poseKind(const std::string& state);
  void uploadInstances();
  void drawBatches(GLuint program, bool shadowPass, bool transparent);

  // UI (gl_ui.cpp).
  void beginUi();
  void quad(GLuint texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
            float v1, const Color& c);
  void vertex(GLuint texture, float x, float y, float u, float v, const Color& c);
  void text(const std::string& s, std::span<const TextRun> r, const TextLayoutDef& layout);
  void labels(const Camera& camera, int width, int height);
  void canvases();
  void guiDraws();
  void flushUi(int width, int height);
};

}  // namespace horde
