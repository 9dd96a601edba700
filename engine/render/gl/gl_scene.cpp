// The mesh passes: gathering the mesh renderers into instanced batches, the shadow map and the
// lit main pass.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/anim/animator.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_internal.h"
#include "engine/render/gl/pose.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"

namespace horde {

namespace {

// Six planes facing inwards, taken from a view-projection matrix. A point is in view when -w <= x,
// y, z <= w in clip space, so each plane is the matrix's last row plus or minus another row. GLM
// stores columns, hence the transpose to reach rows by index.
struct Frustum {
  glm::vec4 planes[6];
  explicit Frustum(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    // Dividing by the normal's length makes plane distances world units, so sees() can compare
    // them with a radius.
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  }
  // False only when the sphere lies wholly behind one plane: with radius 2, a centre 1.5 behind is
  // kept and one 2.5 behind is rejected. A sphere near a corner may pass although it is out of
  // view, which costs a draw but hides nothing.
  bool sees(const glm::vec3& c, float r) const {
    for (const glm::vec4& p : planes)
      if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// Matches the exact class, not derived ones, and returns the first in component order whether or
// not it is enabled. A null info means no match.
Component* componentOf(const SceneObject& o, const ClassInfo* info) {
  if (!info) return nullptr;
  for (const auto& c : o.components())
    if (&c->classInfo() == info) return c.get();
  return nullptr;
}

}  // namespace

// Remembers the kind for each state name, so poseKindOf() runs once per distinct name rather than
// for each figure in each frame.
PoseKind GlRenderer::Impl::poseKind(const std::string& state) {
  if (auto it = poseKinds.find(state); it != poseKinds.end()) return it->second;
  return poseKinds.emplace(state, poseKindOf(state)).first->second;
}

// Rebuilds the frame's light, batches and drawing order from the active objects. Stats are added
// to, not reset, so the caller clears them first.
void GlRenderer::Impl::gather(const Camera& camera, float aspect) {
  const ClassRegistry& classes = world.classes();
  const ClassInfo* rendererInfo = classes.find(typeid(MeshRenderer));
  const ClassInfo* animatorInfo = classes.find(typeid(Animator));
  const ClassInfo* lightInfo = classes.find(typeid(Light));
  const glm::mat4 viewProj = camera.projectionMatrix(aspect) * camera.viewMatrix();
  const Frustum frustum(viewProj);
  const glm::vec3 eye = camera.transform().position();

  // Only the instances are dropped. batchIndex holds positions in batches, so removing a batch
  // would break later lookups; keeping them also reuses their memory.
  for (gl::Batch& b : batches) b.instances.clear();
  // Light used when the scene has no enabled Light component.
  toLight = glm::normalize(glm::vec3(0.45f, 1.0f, 0.3f));
  lightColor = {0.72f, 0.69f, 0.63f};
  lightShadows = true;
  bool lightFound = false;

  for (SceneObject* o : world.objects()) {
    if (!o->activeInHierarchy() || o->destroying()) continue;
    for (const auto& comp : o->components()) {
      if (!comp->enabled()) continue;
      const ClassInfo* info = &comp->classInfo();
      // The first enabled light found wins; further ones fall through and are skipped as
      // non-renderers.
      if (info == lightInfo && !lightFound) {
        const auto& light = static_cast<const Light&>(*comp);
        lightFound = true;
        // forward() is the way the light shines, while shading and the shadow view want the
        // direction towards it.
        toLight = -glm::normalize(o->transform().forward());
        // A white light of intensity 1 gives 0.72 per channel, and a negative intensity counts as
        // 0.
        lightColor = glm::vec3(light.color) * std::max(light.intensity, 0.0f) * 0.72f;
        lightShadows = light.shadows;
        continue;
      }
      if (info != rendererInfo) continue;
      const auto& mr = static_cast<const MeshRenderer&>(*comp);
      if (mr.meshPath.empty()) continue;
      const int generated = meshFor(mr.meshPath);
      // Culling and the distance test use the near version's bounds, because the version to draw
      // is chosen only afterwards.
      const gl::GpuMesh& near = meshes[static_cast<size_t>(generated) * 2];

      gl::Instance inst;
      inst.model = o->transform().localToWorld();
      const glm::vec3 center = glm::vec3(inst.model * glm::vec4(near.center, 1));
      // Column lengths are the scales along the axes. Taking the largest keeps the sphere big
      // enough under uneven scaling: scales 1, 3 and 2 turn radius 0.5 into 1.5.
      const float scale =
          std::max({glm::length(glm::vec3(inst.model[0])), glm::length(glm::vec3(inst.model[1])),
                    glm::length(glm::vec3(inst.model[2]))});
      if (!frustum.sees(center, near.radius * scale)) {
        ++stats.culled;
        continue;
      }
      // Figures far away (under about 60 pixels tall) take their simpler version.
      const bool far = near.figure && glm::length(center - eye) > farFigureDistance * scale;
      // Kind 3 uses slot 6 near and slot 7 far, as init() laid them out. The switch distance grows
      // with scale: 32 metres at scale 1, 64 at scale 2.
      const int meshId = generated * 2 + (far ? 1 : 0);
      const gl::GpuMesh& mesh = meshes[static_cast<size_t>(meshId)];
      const Material* mat = mr.drawnMaterial();
      Color tint(1.0f);
      // Without a material the mesh is drawn plain white and opaque.
      const GpuTexture* gpuTexture = &white;
      bool transparent = false;
      if (mat) {
        tint = mat->color(kMainColor, Color(1.0f));
        gpuTexture = &texture(mat->mainTexture());
        // A tint alpha below 0.99 makes an object transparent even if its material sits in an
        // opaque queue.
        transparent = mat->renderQueue >= kTransparentQueue || tint.a < 0.99f;
      }
      const GLuint tex = gpuTexture->id;
      inst.tint = glm::vec4(tint);
      inst.pose = glm::vec4(0.0f);
      inst.pose2 = glm::vec4(0.0f);
      // pose2 has two meanings, told apart by the mesh's figure flag: tiling for plain meshes,
      // cower and bob for figures.
      if (!mesh.figure && gpuTexture->tiling.inMetres())
        inst.pose2 = {0, 0, gpuTexture->tiling.cellMetres, gpuTexture->tiling.cellsPerTile};
      if (mesh.figure) {
        // The animator on the object or the nearest one above it poses the figure.
        for (const SceneObject* a = o; a; a = a->parent()) {
          // The search stops at the first animator going up the parents; with none, the pose stays
          // all zero.
          if (auto* anim = static_cast<const Animator*>(componentOf(*a, animatorInfo))) {
            const FigurePose p = poseOf(poseKind(anim->stateName()), anim->normalizedTime());
            inst.pose = {p.stridePhase, p.stride, p.lunge, p.fall};
            inst.pose2 = {p.cower, p.bob, 0, 0};
            break;
          }
        }
      }
      // Bit 0 holds transparency, bits 1 to 32 the texture name, and the mesh starts at bit 40, so
      // the fields cannot overlap. Mesh 3 with texture 5, transparent, gives 3 << 40 plus 11.
      const uint64_t key = (static_cast<uint64_t>(meshId) << 40) |
                           (static_cast<uint64_t>(tex) << 1) | (transparent ? 1u : 0u);
      // The index stored for a new key is where the batch is pushed just below, so the map and the
      // vector must grow together.
      auto [it, added] = batchIndex.try_emplace(key, batches.size());
      if (added) {
        gl::Batch b;
        b.mesh = meshId;
        b.texture = tex;
        b.transparent = transparent;
        batches.push_back(std::move(b));
      }
      gl::Batch& batch = batches[it->second];
      // The first instance gathered this frame sets the depth by which a transparent batch is
      // sorted as a whole.
      if (batch.instances.empty()) batch.sortDepth = glm::length(center - eye);
      batch.instances.push_back(inst);
      ++stats.instances;
    }
  }
  // Lists only batches with instances this frame; those left empty from earlier frames are passed
  // over by the upload and the draws.
  order.clear();
  for (size_t i = 0; i < batches.size(); ++i)
    if (!batches[i].instances.empty()) order.push_back(i);
  // Opaque first; transparent ones far to near.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const gl::Batch &x = batches[a], &y = batches[b];
    if (x.transparent != y.transparent) return !x.transparent;
    if (x.transparent) return x.sortDepth > y.sortDepth;
    // Falling back to the index keeps the opaque order the same from frame to frame.
    return a < b;
  });
  stats.batches = static_cast<int>(order.size());
  // Within a transparent batch, far instances first.
  for (size_t i : order) {
    gl::Batch& b = batches[i];
    if (!b.transparent) continue;
    // Distance is measured to each model's origin, the matrix's fourth column. This must precede
    // uploadInstances(), which copies the instances in their current order.
    std::sort(b.instances.begin(), b.instances.end(),
              [&](const gl::Instance& p, const gl::Instance& q) {
                return glm::length(glm::vec3(p.model[3]) - eye) >
                       glm::length(glm::vec3(q.model[3]) - eye);
              });
  }
}

void GlRenderer::Impl::uploadInstances() {
  // One upload serves both passes: each draw points the instance attributes at its slice.
  frameInstances.clear();
  for (size_t i : order) {
    gl::Batch& b = batches[i];
    // Counted in instances, not bytes: batches of 3 and 5 instances start at 0 and 3.
    b.first = frameInstances.size();
    frameInstances.insert(frameInstances.end(), b.instances.begin(), b.instances.end());
  }
  const size_t bytes = frameInstances.size() * sizeof(gl::Instance);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  // Growth at least doubles, so a slowly rising count seldom reallocates: from 1000 bytes, a need
  // of 1200 gives 2000 and a need of 5000 gives 5000.
  if (bytes > instanceCapacity) instanceCapacity = std::max(bytes, instanceCapacity * 2);
  // Passing null asks for fresh storage, so the driver need not wait for draws still reading the
  // last frame's data.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
  if (bytes > 0)
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), frameInstances.data());
}

// Draws the opaque or the transparent part of order. The program must already be in use, since
// glUniform acts on the current one, and uploadInstances() must have set each batch's first.
void GlRenderer::Impl::drawBatches(GLuint program, bool shadowPass, bool transparent) {
  const GLint figureLoc = glGetUniformLocation(program, "uFigure");
  const GLint hipLoc = glGetUniformLocation(program, "uHipY");
  for (size_t i : order) {
    gl::Batch& b = batches[i];
    if (b.transparent != transparent) continue;
    if (shadowPass && b.transparent) continue;
    const gl::GpuMesh& mesh = meshes[static_cast<size_t>(b.mesh)];
    if (!shadowPass) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, b.texture);
    }
    glUniform1i(figureLoc, mesh.figure ? 1 : 0);
    glUniform1f(hipLoc, mesh.hipHeight);
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // An Instance is 112 bytes, so a batch starting at instance 3 begins at byte 336 and its tint,
    // the fifth vec4, at 400. The attributes are pointed again for each draw because GL 3.3 has no
    // base-instance draw call.
    const size_t base = b.first * sizeof(gl::Instance);
    for (GLuint k = 0; k < 7; ++k)
      glVertexAttribPointer(6 + k, 4, GL_FLOAT, GL_FALSE, sizeof(gl::Instance),
                            reinterpret_cast<void*>(base + k * sizeof(glm::vec4)));
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.instances.size()));
    if (shadowPass)
      ++stats.shadowDrawCalls;
    else
      ++stats.sceneDrawCalls;
  }
  glBindVertexArray(0);
}

void GlRenderer::Impl::drawScene(const Camera* camera, int width, int height) {
  const Color sky = def.skyColor;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  // glClear obeys the depth mask; with it off, the old depth would survive.
  glDepthMask(GL_TRUE);
  glClearColor(sky.r, sky.g, sky.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Without a usable camera the frame shows just the sky colour.
  if (!camera || !camera->settingsProblem().empty()) return;

  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  gather(*camera, aspect);
  uploadInstances();
  glDisable(GL_CULL_FACE);  // the world is left-handed and the meshes are closed: draw both
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);

  // Shadow map around where the camera looks.
  const Transform& ct = camera->transform();
  const glm::vec3 eye = ct.position(), fwd = ct.forward();
  float reach = 25;
  // Distance along the view to the plane y = 0: from height 20 with fwd.y = -0.5 it is 40 metres.
  // It is held within 2 to 80, and a level or upward view uses 25.
  if (fwd.y < -0.05f) reach = std::clamp(-eye.y / fwd.y, 2.0f, 80.0f);
  const glm::vec3 focus = eye + fwd * reach;
  const bool shadows = def.shadowMapSize > 0 && lightShadows;
  if (shadows) {
    const float radius = def.shadowRadius;
    const glm::vec3 dir = glm::normalize(toLight);
    // Snap the focus to shadow texels so shadow edges do not crawl as the camera moves.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // lookAt() fails when up is parallel to the view direction, so a nearly vertical light takes z
    // as up instead.
    glm::mat4 view = glm::lookAt(focus + dir * 120.0f, focus, up);
    // World size of one shadow texel: 90 metres over 1536 pixels is about 0.059 at the default
    // settings.
    const float texel = 2 * radius / static_cast<float>(def.shadowMapSize);
    // Shifts the view so the world origin falls on a whole texel. At 1.0 with texel 0.0586 it is
    // 17.07 texels in, so it moves to 17. While the light direction holds, fixed points then keep
    // their place within a texel.
    glm::vec4 o = view * glm::vec4(0, 0, 0, 1);
    view = glm::translate(glm::mat4(1.0f), glm::vec3(std::round(o.x / texel) * texel - o.x,
                                                     std::round(o.y / texel) * texel - o.y, 0)) *
           view;
    // The light's viewpoint is 120 metres from the focus, so depths 20 to 220 cover 100 metres on
    // either side of it.
    lightViewProj = glm::ortho(-radius, radius, -radius, radius, 20.0f, 220.0f) * view;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, def.shadowMapSize, def.shadowMapSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Pushes stored depths slightly away from the light so surfaces do not shadow themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadowProgram);
    glUniformMatrix4fv(glGetUniformLocation(shadowProgram, "uLightViewProj"), 1, GL_FALSE,
                       glm::value_ptr(lightViewProj));
    drawBatches(shadowProgram, true, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
  }

  const glm::mat4 viewProj = camera->projectionMatrix(aspect) * camera->viewMatrix();
  const glm::vec3 skyRgb(sky.r, sky.g, sky.b);
  // Backdrop first, behind everything (depth 1, no depth writes).
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glUseProgram(skyProgram);
  auto skyLoc = [&](const char* n) { return glGetUniformLocation(skyProgram, n); };
  const glm::mat4 inverse = glm::inverse(viewProj);
  glUniformMatrix4fv(skyLoc("uInverseViewProj"), 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3fv(skyLoc("uCamera"), 1, glm::value_ptr(eye));
  // The top of the sky is a deeper blue than the horizon; the fog colour stays the plain sky
  // colour, the same one the scene program gets below.
  const glm::vec3 skyTop = skyRgb * glm::vec3(0.75f, 0.85f, 1.0f);
  glUniform3fv(skyLoc("uSky"), 1, glm::value_ptr(skyTop));
  glUniform3fv(skyLoc("uFogColor"), 1, glm::value_ptr(skyRgb));
  const glm::vec3 earth(0.34f, 0.4f, 0.3f);
  glUniform3fv(skyLoc("uEarth"), 1, glm::value_ptr(earth));
  glUniform2f(skyLoc("uFog"), def.fogStart, def.fogEnd);
  // The core profile refuses to draw without a bound vertex array, even when no attributes are
  // read.
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.sceneDrawCalls;
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);

  glUseProgram(sceneProgram);
  auto loc = [&](const char* n) { return glGetUniformLocation(sceneProgram, n); };
  glUniformMatrix4fv(loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniformMatrix4fv(loc("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
  // Unit 0 is the material texture, which drawBatches() binds per batch; unit 1 keeps the shadow
  // map for the whole pass.
  glUniform1i(loc("uTexture"), 0);
  glUniform1i(loc("uShadow"), 1);
  glUniform1i(loc("uShadows"), shadows ? 1 : 0);
  glUniform3fv(loc("uToLight"), 1, glm::value_ptr(toLight));
  glUniform3fv(loc("uLightColor"), 1, glm::value_ptr(lightColor));
  const glm::vec3 ambientSky = skyRgb * 0.42f + glm::vec3(0.04f);
  const glm::vec3 ambientGround(0.2f, 0.19f, 0.18f);
  glUniform3fv(loc("uSky"), 1, glm::value_ptr(ambientSky));
  glUniform3fv(loc("uGround"), 1, glm::value_ptr(ambientGround));
  glUniform3fv(loc("uFogColor"), 1, glm::value_ptr(skyRgb));
  glUniform2f(loc("uFog"), def.fogStart, def.fogEnd);
  glUniform3fv(loc("uCamera"), 1, glm::value_ptr(eye));
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture : 0);
  glActiveTexture(GL_TEXTURE0);

  // Opaque meshes go first and write depth, so the transparent ones drawn after are hidden where
  // something solid is in front.
  glDisable(GL_BLEND);
  drawBatches(sceneProgram, false, false);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Transparent surfaces test depth but do not write it, or a near one could remove another drawn
  // after it.
  glDepthMask(GL_FALSE);
  // See-through surfaces take no shadow: acne on faces seen through each other would stripe them.
  glUniform1i(loc("uShadows"), 0);
  drawBatches(sceneProgram, false, true);
  // Depth writes come back on and the depth test goes off, while blending stays enabled for what
  // is drawn next.
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace horde
