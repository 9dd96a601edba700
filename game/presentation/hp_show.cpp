/*
 * Draws a health bar from its own copy of the zombie's health while bloodPlayDO is set. hit and
 * recover set the flag and start a timed task that clears it, and onGui only reads it. HPAll,
 * copied from HP shortly after start, sets the bar's length and is the divisor of the fill.
 */
#include "game/presentation/hp_show.h"

#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/gui.h"

namespace horde {

void HPshow::onStart() {
  SceneObject* cam = world().findFirstWithTag("MainCamera");
  cameraOBJ = cam ? cam->ref() : ObjectRef{};
  startTask(waitHP());
}

Task HPshow::waitHP() {
  // The owner must have written the full health into HP by the end of this delay, since that value
  // becomes the bar's maximum.
  co_await waitSeconds(0.1);
  HPAll = HP;
}

void HPshow::hit(float HPdown) {
  HP -= HPdown;
  if (HP <= 0) {
    // A dead zombie's bar vanishes at once.
    bloodPlayDO = false;
    HP = 0;
    return;
  }
  bloodPlayDO = true;
  startTask(waitBloodPlay());
}

void HPshow::recover() {
  bloodPlayDO = true;
  startTask(waitBloodPlay());
}

// Each call runs its own sequence and none is cancelled: the bar goes 3 s after the earliest.
Task HPshow::waitBloodPlay() {
  co_await waitSeconds(3);
  bloodPlayDO = false;
}

void HPshow::onGui() {
  if (!bloodPlayDO) return;
  // No full health yet (or a zombie with none): there is no bar length to draw.
  if (!(HPAll > 0)) return;
  Gui* gui = Gui::of(world());
  if (!gui) return;
  SceneObject* camObj = cameraOBJ.get();
  Camera* cam = camObj ? camObj->getComponent<Camera>() : nullptr;
  if (!cam) {
    if (!cameraReported_) {
      cameraReported_ = true;
      world().log().error("HPshow on '" + object().path() +
                          "': no camera on an object tagged MainCamera; no health bar");
    }
    return;
  }
  const Screen screen = screenOf(world());
  const glm::vec3 anchor = transform().position() + glm::vec3(0, 2, 0);
  const glm::vec3 p = cam->worldToScreenPoint(
      anchor, glm::vec2(static_cast<float>(screen.width), static_cast<float>(screen.height)));
  const float x = p.x;
  // Screen points count up from the bottom and the GUI counts down from the top: on a screen 720
  // high, 500 becomes 220.
  const float y = static_cast<float>(screen.height) - p.y;
  // The width grows with both screen and health: 100 health is 50 pixels on a screen 1280 wide and
  // 75 on one 1920 wide, with heights of 5 and 7.5.
  const float w = static_cast<float>(screen.width) * HPAll * 0.5f / 1280.0f;
  const float h = w / 10.0f;
  // HP is public and can be written without going through hit, so it is clamped again to avoid a
  // negative fill width.
  if (HP < 0) HP = 0;
  const float left = x - w / 2.0f;
  const float top = y - h;
  gui->drawTexture(UiRect{left, top, w, h}, blood_black);
  // Drawn second so that it covers the background from the left: 40 of 100 health fills 20 of 50
  // pixels.
  gui->drawTexture(UiRect{left, top, w * HP / HPAll, h}, isPlayer ? blood_red : blood_green);
}

void HPshow::describe(ClassBuilder<HPshow>& b) {
  b.hidden("HP", &HPshow::HP)
      .hidden("isPlayer", &HPshow::isPlayer)
      .hidden("HPAll", &HPshow::HPAll)
      .hidden("bloodPlayDO", &HPshow::bloodPlayDO)
      .hidden("cameraOBJ", &HPshow::cameraOBJ)
      .field("blood_red", &HPshow::blood_red)
      .field("blood_green", &HPshow::blood_green)
      .field("blood_black", &HPshow::blood_black)
      .op("hit", &HPshow::hit)
      .op("recover", &HPshow::recover);
}

}  // namespace horde
