#pragma once
// Shared pieces of the UI tests: a quiet world with the UI classes, a screen and the UI system,
// and builders for canvases, rects and buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/core/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace horde {

inline std::ostream& operator<<(std::ostream& os, const UiRect& r) {
  return os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

namespace test {

MATCHER_P4(RectNear, x, y, w, h, "") {
  const UiRect& r = arg;
  const float e = 1e-3f;
  return std::abs(r.x - x) < e && std::abs(r.y - y) < e && std::abs(r.width - w) < e &&
         std::abs(r.height - h) < e;
}

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    registerUiClasses(world.classes());
    world.provide<Screen>(&screen);
  }

  SceneObject& canvas(std::string name = "Canvas", int sortOrder = 0) {
    SceneObject& o = world.createObject(std::move(name));
    o.addComponent<Canvas>().sortOrder = sortOrder;
    return o;
  }
  // A rect under `parent` with the given anchors, position and size.
  SceneObject& rect(std::string name, SceneObject& parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                    glm::vec2 position, glm::vec2 size, glm::vec2 pivot = {0.5f, 0.5f}) {
    SceneObject& o = world.createObject(std::move(name), &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    rt.pivot = pivot;
    return o;
  }
  // A centre-anchored rect.
  SceneObject& rect(std::string name, SceneObject& parent, glm::vec2 position, glm::vec2 size) {
    return rect(std::move(name), parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  }
  // A button with an image that counts its clicks in clicks[name].
  Button& button(const std::string& name, SceneObject& parent, glm::vec2 position, glm::vec2 size) {
    SceneObject& o = rect(name, parent, position, size);
    o.addComponent<Image>();
    auto& b = o.addComponent<Button>();
    b.addListener([this, name] { ++clicks[name]; });
    return b;
  }
  // The screen centre of an object's rect.
  glm::vec2 centreOf(const SceneObject& o) const {
    return o.getComponent<RectTransform>()->screenRect().center();
  }
  void tap(glm::vec2 p, int pointer = 0) {
    ui->pointerDown(p.x, p.y, pointer);
    ui->pointerUp(p.x, p.y, pointer);
  }
  void frame(double seconds = 1.0 / 60) { world.frame(seconds); }

  Screen screen;  // 1280 x 720
  World world{{.echoLog = false}};
  std::unique_ptr<UiSystem> ui = installUi(world);
  std::map<std::string, int> clicks;
};

}  // namespace test
}  // namespace horde
