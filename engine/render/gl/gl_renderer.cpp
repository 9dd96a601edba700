/*
 * Owns the renderer's GL objects and runs the order of a frame. Construction checks the context
 * version, then builds programs, near and far meshes, fixed textures, the shadow target and the UI
 * vertex layout, all kept in Impl. A frame clears the stats, draws the scene, then lays labels,
 * canvases and GUI over it before flushing the UI. Mesh names and textures are resolved on first
 * use and cached, so gathering a frame mostly costs map lookups. GL calls run here from
 * construction to destruction, so the context must stay current throughout.
 */
#include "engine/render/gl/gl_renderer.h"

#include <stdexcept>
#include <system_error>

#include "engine/data/load_error.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_internal.h"
#include "engine/render/render_assets.h"

namespace horde {

// Impl is complete before init() runs, so if init() throws, the impl_ member is still destroyed
// and ~Impl frees what had been created by then.
GlRenderer::GlRenderer(World& world, RendererDef def) : impl_(std::make_unique<Impl>(world, def)) {
  impl_->init();
}

// Defaulted here rather than in the header because unique_ptr needs the complete Impl to delete
// it.
GlRenderer::~GlRenderer() = default;

const RenderStats& GlRenderer::stats() const {
  return impl_->stats;
}

void GlRenderer::finish() const {
  glFinish();
}

// Names still 0 are ignored by the glDelete calls, so this also works after a partial init() or
// with shadows off. The white entry shares whiteTexture's name and must not be deleted a second
// time.
GlRenderer::Impl::~Impl() {
  for (const gl::GpuMesh& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vertexBuffer);
    glDeleteBuffers(1, &m.indexBuffer);
  }
  for (auto& [path, t] : textures) glDeleteTextures(1, &t.id);
  glDeleteTextures(1, &whiteTexture);
  glDeleteTextures(1, &fontTexture);
  glDeleteTextures(1, &shadowTexture);
  glDeleteFramebuffers(1, &shadowFbo);
  glDeleteBuffers(1, &instanceBuffer);
  glDeleteBuffers(1, &uiBuffer);
  glDeleteVertexArrays(1, &uiVao);
  glDeleteProgram(sceneProgram);
  glDeleteProgram(shadowProgram);
  glDeleteProgram(uiProgram);
  glDeleteProgram(skyProgram);
  glDeleteVertexArrays(1, &emptyVao);
}

void GlRenderer::Impl::init() {
  // epoxy reports ten times the major version plus the minor, so 3.3 reads as 33 and 3.2, as 32,
  // is refused.
  if (epoxy_gl_version() < 33)
    throw std::runtime_error("the OpenGL context is version " +
                             std::to_string(epoxy_gl_version() / 10) + "." +
                             std::to_string(epoxy_gl_version() % 10) + "; 3.3 is needed");
  std::string why;
  const auto fontFile = FontAtlas::findCjkFont(&why);
  if (fontFile.empty()) throw std::runtime_error("font: " + why);
  font = std::make_unique<FontAtlas>(fontFile);

  sceneProgram = gl::buildProgram("scene", gl::sceneVertexShader(false), gl::sceneFragmentShader());
  shadowProgram =
      gl::buildProgram("shadow", gl::sceneVertexShader(true), gl::shadowFragmentShader());
  uiProgram = gl::buildProgram("ui", gl::uiVertexShader(), gl::uiFragmentShader());
  skyProgram = gl::buildProgram("sky", gl::skyVertexShader(), gl::skyFragmentShader());
  glGenVertexArrays(1, &emptyVao);

  glGenBuffers(1, &instanceBuffer);

  // Every generated mesh goes to the GPU once, in two versions (near and far); they are small.
  for (int i = 0; i < kGeneratedMeshCount * 2; ++i) {
    // Even slots hold the near version and odd ones the far version: i = 5 builds kind 2, far.
    // gather() relies on this layout when it computes kind * 2 + far.
    const MeshData data = buildMesh(static_cast<GeneratedMesh>(i / 2), i % 2 == 1);
    gl::GpuMesh m;
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    m.hipHeight = data.hipHeight;
    m.figure = data.figure;
    m.center = (data.boundsMin + data.boundsMax) * 0.5f;
    // Half the box diagonal gives a sphere round the box: a 2 × 2 × 1 box has diagonal 3 and
    // radius 1.5. Figures get 0.6 more because the bounds are those of the unposed mesh, while
    // poses are applied per instance.
    m.radius = glm::length(data.boundsMax - data.boundsMin) * 0.5f + (data.figure ? 0.6f : 0.0f);
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of the call,
    // so the vertex buffer must still be bound here.
    auto attrib = [&](GLuint loc, GLint n, size_t offset) {
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    };
    attrib(0, 3, offsetof(MeshVertex, position));
    attrib(1, 3, offsetof(MeshVertex, normal));
    attrib(2, 2, offsetof(MeshVertex, uv));
    attrib(3, 4, offsetof(MeshVertex, color));
    attrib(4, 3, offsetof(MeshVertex, pivot));
    attrib(5, 1, offsetof(MeshVertex, part));
    glGenBuffers(1, &m.indexBuffer);
    // The index buffer binding is stored in the vertex array, so it has to happen while m.vao is
    // bound; drawBatches() later binds only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // Instance attributes come from the shared instance buffer (pointed at per draw).
    for (GLuint k = 0; k < 7; ++k) {
      // The model matrix takes four locations and tint, pose and pose2 one each, giving 6 to 12.
      // Divisor 1 advances them once per instance instead of once per vertex.
      glEnableVertexAttribArray(6 + k);
      glVertexAttribDivisor(6 + k, 1);
    }
    meshes.push_back(m);
  }
  glBindVertexArray(0);

  ImageRgba white;
  white.width = white.height = 4;
  // 4 × 4 pixels of 4 bytes make 64 bytes; all at 255 they are opaque white, which leaves a tint
  // unchanged when multiplied.
  white.pixels.assign(64, 255);
  whiteTexture = upload(white, true);
  this->white.id = whiteTexture;

  glGenTextures(1, &fontTexture);
  glBindTexture(GL_TEXTURE_2D, fontTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, 0, GL_RED,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Coverage becomes alpha over white, so text and plain quads share the UI shader.
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);

  if (def.shadowMapSize > 0) {
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, def.shadowMapSize, def.shadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a lookup returns whether the reference depth is at or before the stored
    // one, not the depth itself, so the shader needs a shadow sampler.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    // There is no colour attachment, so colour drawing and reading are turned off; GL 3.3 could
    // otherwise report the framebuffer as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      world.log().error("renderer: the shadow map framebuffer is incomplete; shadows are off");
      // drawScene() tests this size each frame, so zero here skips the shadow pass from then on.
      def.shadowMapSize = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  glGenVertexArrays(1, &uiVao);
  glBindVertexArray(uiVao);
  glGenBuffers(1, &uiBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  const auto ustride = static_cast<GLsizei>(sizeof(gl::UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, ustride, nullptr);
  glEnableVertexAttribArray(1);
  // Byte offsets into UiVertex: u follows two floats (8 bytes), r follows four (16 bytes).
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ustride, reinterpret_cast<void*>(8));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ustride, reinterpret_cast<void*>(16));
  glBindVertexArray(0);
}

// Returns a new texture the caller must delete, and leaves it bound on the active texture unit.
GLuint GlRenderer::Impl::upload(const ImageRgba& image, bool repeat) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.pixels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return t;
}

// Returns the mesh kind, not an index into meshes; the caller doubles it and adds the version.
// Unknown paths are cached as the cube too, so their error is logged once.
int GlRenderer::Impl::meshFor(const std::string& path) {
  if (auto it = meshByPath.find(path); it != meshByPath.end()) return it->second;
  int id = -1;
  if (auto m = generatedMeshNamed(path)) {
    id = static_cast<int>(*m);
  } else {
    world.log().error("renderer: mesh \"" + path +
                      "\" is neither a primitive nor a generated mesh; drawn as a cube");
    id = static_cast<int>(GeneratedMesh::Cube);
  }
  meshByPath.emplace(path, id);
  return id;
}

// Lookup goes from the cache to a PNG under the assets root and then to a generated image.
// Whatever results is cached, so a changed or repaired file is not picked up later. The returned
// reference stays valid as the map grows, since unordered_map does not move its elements on
// rehash.
const GlRenderer::Impl::GpuTexture& GlRenderer::Impl::texture(const std::string& path) {
  if (path.empty()) return white;
  if (auto it = textures.find(path); it != textures.end()) return it->second;
  ImageRgba image;
  bool loaded = false;
  if (const RenderAssets* assets = world.service<RenderAssets>()) {
    try {
      const auto file = assets->root().file("textures", normalizedTexturePath(path), ".png");
      // The error_code overload keeps a missing file from throwing; that case goes to the
      // generator without a log line, unlike a PNG that fails to load.
      std::error_code ec;
      if (std::filesystem::is_regular_file(file, ec)) {
        std::string why;
        loaded = loadPng(file.string(), image, &why);
        if (!loaded) world.log().error("renderer: texture " + why + "; a generated one is used");
      }
    } catch (const LoadError& e) {
      world.log().error(std::string("renderer: texture: ") + e.what());
    }
  }
  if (!loaded) image = generateTexture(path);
  const GpuTexture t{upload(image, true), textureTiling(path)};
  return textures.emplace(path, t).first->second;
}

void GlRenderer::render(int width, int height) {
  Impl& r = *impl_;
  r.stats = RenderStats{};
  // A minimised window may have zero size; at least 1 keeps the aspect ratio from dividing by
  // zero.
  width = std::max(width, 1);
  height = std::max(height, 1);
  Camera* camera = Camera::findMain(r.world);
  r.drawScene(camera, width, height);
  r.beginUi();
  if (camera) r.labels(*camera, width, height);
  r.canvases();
  r.guiDraws();
  r.flushUi(width, height);
  r.stats.drawCalls = r.stats.sceneDrawCalls + r.stats.shadowDrawCalls + r.stats.uiDrawCalls;
}

// A texture path seen here for the first time is still uploaded by gather(), so the context must
// be current even though nothing is drawn.
void GlRenderer::buildDrawLists(int width, int height) {
  Impl& r = *impl_;
  r.stats = RenderStats{};
  const Camera* camera = Camera::findMain(r.world);
  if (!camera || !camera->settingsProblem().empty()) return;
  r.gather(*camera,
           static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1)));
}

ImageRgba GlRenderer::readPixels(int width, int height) const {
  ImageRgba img;
  img.width = width;
  img.height = height;
  img.pixels.resize(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
  // GL rows go bottom to top.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from both ends towards the middle: with height 5, rows 0 and 4, then 1 and 3, while
  // row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = &img.pixels[static_cast<size_t>(y) * row];
    uint8_t* b = &img.pixels[static_cast<size_t>(height - 1 - y) * row];
    std::copy(a, a + row, tmp.begin());
    std::copy(b, b + row, a);
    std::copy(tmp.begin(), tmp.end(), b);
  }
  // Blending also alters the framebuffer's alpha, so it is overwritten to make the image opaque.
  for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
  return img;
}

}  // namespace horde
