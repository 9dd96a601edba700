#pragma once
// The desktop renderer: draws the world's look model with OpenGL 3.3 core - meshes lit by the
// scene's directional light with a shadow map and fog, figures posed from their animators,
// one instanced draw per (mesh, texture, blending) so draw calls do not grow with the number of
// units - then 3D text labels, the UI canvases and the immediate-mode GUI on top.
// Needs a current OpenGL 3.3 core context on the calling thread for its whole life.
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/gl/texture_gen.h"

namespace horde {

struct RenderStats {
  int drawCalls = 0;        // every draw call of the last frame
  int sceneDrawCalls = 0;   // of which: meshes (main pass)
  int shadowDrawCalls = 0;  // shadow map pass
  int uiDrawCalls = 0;      // labels, canvases and GUI
  int instances = 0;        // mesh renderers drawn
  int culled = 0;           // mesh renderers outside the view
  int batches = 0;          // distinct (mesh, texture, blending) groups
};

struct RendererDef {
  int shadowMapSize = 1536;  // pixels a side; 0 turns shadows off
  float shadowRadius = 45;   // metres around the camera's focus that cast shadows
  Color skyColor{0.55f, 0.68f, 0.8f, 1};
  float fogStart = 45, fogEnd = 160;  // metres from the camera
};

class GlRenderer {
 public:
  // Throws std::runtime_error when the context lacks OpenGL 3.3 or no CJK font is installed.
  explicit GlRenderer(World& world, RendererDef def = {});
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws the world into the default framebuffer of `width` × `height` pixels.
  void render(int width, int height);
  // Only the CPU side of a frame's meshes: gathers the visible mesh renderers into the draw
  // lists render() would draw, and draws nothing. Benchmarks time it.
  void buildDrawLists(int width, int height);
  const RenderStats& stats() const;
  // Waits until the GPU has finished the frame (benchmarks time whole frames with it).
  void finish() const;
  // The default framebuffer's pixels after the last render (rows top to bottom).
  ImageRgba readPixels(int width, int height) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace horde
