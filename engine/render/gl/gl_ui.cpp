// The 2D passes: 3D text labels projected onto the screen, the UI canvases (images with their
// fills, texts with rich-text runs, button states, the joystick) and the immediate-mode GUI.
#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/gl/gl_internal.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace horde {

namespace {

constexpr float kPi = 3.14159265358979f;

// Returns the first enabled component that is a T or derived from it, in component order, or null.
// A disabled one is passed over, so a later enabled one can still be found.
template <class T>
T* enabledOn(const SceneObject& o) {
  for (const auto& c : o.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) return t;
  return nullptr;
}

// The highlight factor exceeds 1, so canvases() clamps the product: a channel of 0.5 becomes 0.56,
// while 0.95 stops at 1. Disabled is the one state that also lowers alpha.
Color buttonTint(const Button& b) {
  switch (b.state()) {
    case ButtonState::Highlighted:
      return {1.12f, 1.12f, 1.12f, 1};
    case ButtonState::Pressed:
      return {0.72f, 0.72f, 0.72f, 1};
    case ButtonState::Disabled:
      return {0.55f, 0.55f, 0.55f, 0.7f};
    case ButtonState::Normal:
      break;
  }
  return {1, 1, 1, 1};
}

// Converts by number, so both enums must list their nine-way positions in the same order.
Alignment alignmentOf(TextAnchor a) {
  return static_cast<Alignment>(static_cast<int>(a));
}

}  // namespace

// Call this before labels(), canvases() and guiDraws(). Runs hold indices into uiVertices, so the
// two lists must be cleared together; flushUi() leaves both filled.
void GlRenderer::Impl::beginUi() {
  uiVertices.clear();
  uiRuns.clear();
}

// Appends one vertex and extends the last run, or opens a new one when the texture changes.
// Submission order is kept: plain quad, text, plain quad make one run, but a sprite in between
// makes three.
void GlRenderer::Impl::vertex(GLuint tex, float x, float y, float u, float v, const Color& c) {
  if (tex == whiteTexture) {
    // Plain quads sample the atlas's white corner, so they batch with the text.
    tex = fontTexture;
    u = v = 2.0f / FontAtlas::kAtlasSize;
  }
  if (uiRuns.empty() || uiRuns.back().texture != tex) uiRuns.push_back({tex, uiVertices.size(), 0});
  uiVertices.push_back({x, y, u, v, c.r, c.g, c.b, c.a});
  ++uiRuns.back().count;
}

// Two triangles sharing the diagonal from (x0, y0) to (x1, y1), written as six vertices because
// the pass draws without indices.
void GlRenderer::Impl::quad(GLuint tex, float x0, float y0, float x1, float y1, float u0, float v0,
                            float u1, float v1, const Color& c) {
  vertex(tex, x0, y0, u0, v0, c);
  vertex(tex, x1, y0, u1, v0, c);
  vertex(tex, x1, y1, u1, v1, c);
  vertex(tex, x0, y0, u0, v0, c);
  vertex(tex, x1, y1, u1, v1, c);
  vertex(tex, x0, y1, u0, v1, c);
}

// Lays the text out into the shared glyph list, then emits two quads per glyph, shadow first so
// the glyph covers it. Layout has to happen before flushUi(), which uploads the glyphs that are
// new in the atlas.
void GlRenderer::Impl::text(const std::string& s, std::span<const TextRun> r,
                            const TextLayoutDef& layout) {
  glyphs.clear();
  layoutText(*font, s, r, layout, glyphs);
  for (const GlyphQuad& g : glyphs) {
    // A soft shadow under every glyph keeps text readable over the 3D scene.
    Color shadow{0, 0, 0, g.color.a * 0.55f};
    quad(fontTexture, g.x0 + 1, g.y0 + 1, g.x1 + 1, g.y1 + 1, g.u0, g.v0, g.u1, g.v1, shadow);
    quad(fontTexture, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, g.color);
  }
}

void GlRenderer::Impl::labels(const Camera& camera, int width, int height) {
  const ClassInfo* info = world.classes().find(typeid(TextMesh));
  if (!info) return;
  const glm::vec2 screen(static_cast<float>(width), static_cast<float>(height));
  // Pixels per metre at a distance of 1 m: a 720 pixel high screen with a 60 degree view gives 360
  // / tan(30°), about 624.
  const float focal = screen.y / (2 * std::tan(glm::radians(camera.fieldOfView) * 0.5f));
  for (SceneObject* o : world.objects()) {
    if (!o->activeInHierarchy() || o->destroying()) continue;
    for (const auto& c : o->components()) {
      if (&c->classInfo() != info || !c->enabled()) continue;
      const auto& tm = static_cast<const TextMesh&>(*c);
      if (tm.text.empty()) continue;
      const glm::vec3 p = camera.worldToScreenPoint(o->transform().position(), screen);
      // Drops labels behind or too near the camera, and keeps the perspective division by p.z
      // below away from zero.
      if (p.z <= camera.nearClip) continue;
      // Labels are world-sized (a font pixel is 4.5 cm at the object's scale) but never shrink
      // below a readable size, so names stay legible over a distant horde.
      const float worldPx = 0.045f * std::abs(o->transform().lossyScale().y);
      const float size = static_cast<float>(tm.fontSize > 0 ? tm.fontSize : 32);
      float ppu = camera.orthographic ? worldPx * screen.y / (2 * camera.orthographicSize)
                                      : worldPx * focal / p.z;
      // At scale 1 and focal length 624, a label 10 m away gets about 2.8 pixels per font unit. At
      // 100 m it would get 0.28, so a size 32 font is raised to 13 / 32 = 0.41 and stays 13 pixels
      // high.
      ppu = std::max(ppu, 13.0f / size);
      parseRichText(tm.text, tm.color, size, runs);
      TextLayoutDef layout;
      const Alignment a = alignmentOf(tm.anchor);
      // The object's point sits on the block where the anchor says: a zero-size box there.
      layout.box = {p.x, screen.y - p.y, 0, 0};
      layout.alignment = a;
      layout.pixelsPerUnit = ppu;
      // The box has no width, so wrapping has nothing to fit lines into.
      layout.wrap = false;
      text(tm.text, runs, layout);
    }
  }
}

void GlRenderer::Impl::canvases() {
  UiSystem* ui = world.service<UiSystem>();
  if (!ui) return;
  // On one object the image comes first and the text after it, so a caption lands on top of its
  // picture. The joystick is drawn only where no enabled image exists.
  ui->forEachDrawn([&](SceneObject& o, const UiPlacement& place) {
    const UiRect rect = place.screenRect();
    const Button* button = enabledOn<Button>(o);
    const Color state = button ? buttonTint(*button) : Color(1, 1, 1, 1);
    if (const Image* img = enabledOn<Image>(o)) {
      Color c = img->color * state;
      c = glm::clamp(c, 0.0f, 1.0f);
      const GLuint tex = img->sprite.empty() ? whiteTexture : texture(img->sprite).id;
      const ImageFill f = img->fill();
      if (f.radial) {
        if (std::abs(f.sweepDegrees) > 0.01f) {
          const glm::vec2 mid = rect.center();
          const float rx = rect.width * 0.5f, ry = rect.height * 0.5f;
          // One slice per 6 degrees, at least 4: a full turn takes 60 slices, a 10 degree sweep
          // still 4.
          const int steps = std::max(4, static_cast<int>(std::abs(f.sweepDegrees) / 6));
          // Points on the rect's edge (a square pie), angles counter-clockwise with y up.
          auto edge = [&](float deg) {
            const float a = glm::radians(deg);
            const float cx = std::cos(a), sy = std::sin(a);
            // Stretches the unit direction until its larger component reaches 1. At 45 degrees k
            // is 1.414 and the point is the corner (1, 1); at 30 degrees it is (1, 0.577).
            const float k = 1.0f / std::max(std::abs(cx), std::abs(sy));
            return glm::vec2(cx * k, sy * k);
          };
          for (int i = 0; i < steps; ++i) {
            // Both ends come from the slice index instead of a running sum, so neighbouring slices
            // meet exactly. A negative sweep simply walks clockwise.
            const glm::vec2 e0 =
                edge(f.startDegrees + f.sweepDegrees * static_cast<float>(i) / steps);
            const glm::vec2 e1 =
                edge(f.startDegrees + f.sweepDegrees * static_cast<float>(i + 1) / steps);
            vertex(tex, mid.x, mid.y, 0.5f, 0.5f, c);
            vertex(tex, mid.x + e0.x * rx, mid.y - e0.y * ry, 0.5f + e0.x * 0.5f,
                   0.5f - e0.y * 0.5f, c);
            vertex(tex, mid.x + e1.x * rx, mid.y - e1.y * ry, 0.5f + e1.x * 0.5f,
                   0.5f - e1.y * 0.5f, c);
          }
        }
      } else if (f.part.width > 0 && f.part.height > 0) {
        // The part is given in fractions with y up, while the screen has y down. For a part of {0,
        // 0, 1, 0.25} in a rect at y 100 with height 200, the quad spans y 250 to 300 and v 0.75
        // to 1: the picture is cropped, not squeezed.
        const float x0 = rect.x + f.part.x * rect.width;
        const float x1 = x0 + f.part.width * rect.width;
        const float y1 = rect.y + (1 - f.part.y) * rect.height;
        const float y0 = y1 - f.part.height * rect.height;
        quad(tex, x0, y0, x1, y1, f.part.x, 1 - f.part.y - f.part.height, f.part.x + f.part.width,
             1 - f.part.y, c);
      }
    } else if (const Joystick* js = enabledOn<Joystick>(o)) {
      // A joystick without a picture still shows its base and knob.
      const GLuint disc = texture("ui/joystick_disc").id;
      const Input::Stick d = js->deflection();
      const float r = std::min(rect.width, rect.height) * 0.5f;
      const glm::vec2 m = rect.center();
      quad(disc, m.x - r, m.y - r, m.x + r, m.y + r, 0, 0, 1, 1, {1, 1, 1, 0.25f});
      // Screen y runs down, so the stick's y is negated. At full deflection with r = 50 the knob's
      // centre moves 30 pixels and, with its radius of 21, just reaches the rim of the base.
      const glm::vec2 k = m + glm::vec2(d.x, -d.y) * r * 0.6f;
      const float kr = r * 0.42f;
      quad(disc, k.x - kr, k.y - kr, k.x + kr, k.y + kr, 0, 0, 1, 1, {1, 1, 1, 0.6f});
    }
    if (const Text* t = enabledOn<Text>(o)) {
      t->runs(runs);
      if (!runs.empty()) {
        TextLayoutDef layout;
        layout.box = rect;
        layout.alignment = t->alignment;
        layout.pixelsPerUnit = place.pixelsPerUnit().y;
        // Text takes over only the fade of a disabled button; highlight and press leave its
        // colours alone.
        if (button && state.a < 1)
          for (TextRun& r : runs) r.color.a *= state.a;
        text(t->text, runs, layout);
      }
    }
  });
}

// Draws the recorded GUI pictures in order, each stretched over its rect. Without a Gui in the
// world nothing is added.
void GlRenderer::Impl::guiDraws() {
  const Gui* gui = Gui::of(world);
  if (!gui) return;
  for (const GuiDraw& d : gui->draws()) {
    const GLuint tex = texture(d.texture).id;
    quad(tex, d.rect.x, d.rect.y, d.rect.x + d.rect.width, d.rect.y + d.rect.height, 0, 0, 1, 1,
         d.tint);
  }
}

void GlRenderer::Impl::flushUi(int width, int height) {
  // An empty frame also skips the atlas upload; the dirty rows stay marked and go up with the next
  // frame that draws something.
  if (uiVertices.empty()) return;
  // Glyphs added this frame reach the atlas texture before it is sampled.
  glBindTexture(GL_TEXTURE_2D, fontTexture);
  // A new generation means that glyphs already uploaded may have changed, so the whole atlas is
  // sent. Otherwise only the dirty rows go up.
  if (font->generation() != fontGeneration) {
    fontGeneration = font->generation();
    // The atlas has one byte per pixel and no row padding, so GL must not assume rows aligned to 4
    // bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, GL_RED,
                    GL_UNSIGNED_BYTE, font->pixels().data());
    font->markClean();
  } else if (font->dirtyMaxY() > font->dirtyMinY()) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The range is half open: rows 10 to 14 as y0 = 10, y1 = 15 upload 5 full-width rows, read
    // from byte 10 * kAtlasSize on.
    const int y0 = font->dirtyMinY(), y1 = font->dirtyMaxY();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, FontAtlas::kAtlasSize, y1 - y0, GL_RED,
                    GL_UNSIGNED_BYTE,
                    font->pixels().data() + static_cast<size_t>(y0) * FontAtlas::kAtlasSize);
    font->markClean();
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the target keeps its coverage: alpha 0.5 over an opaque
  // pixel gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProgram);
  glUniform2f(glGetUniformLocation(uiProgram, "uScreen"), static_cast<float>(width),
              static_cast<float>(height));
  glUniform1i(glGetUniformLocation(uiProgram, "uTexture"), 0);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  const size_t bytes = uiVertices.size() * sizeof(gl::UiVertex);
  // Capacity grows at least twofold: with 1000 bytes, a need of 1200 gives 2000 and a need of 5000
  // gives 5000. The null upload below asks for fresh storage, so the driver need not wait for
  // draws still reading the old data.
  if (bytes > uiCapacity) uiCapacity = std::max(bytes, uiCapacity * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiVertices.data());
  glActiveTexture(GL_TEXTURE0);
  // Runs are drawn in submission order, since with depth testing off a later quad covers an
  // earlier one.
  for (const UiRun& r : uiRuns) {
    glBindTexture(GL_TEXTURE_2D, r.texture);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(r.first), static_cast<GLsizei>(r.count));
    ++stats.uiDrawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

}  // namespace horde
