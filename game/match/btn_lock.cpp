/*
 * Drains a fill image over a skill's cooldown and then makes the skill ready again. At start it
 * takes over the skill handler of the nearest button, so a click passes this overlay to
 * gameManage, which closes its ready flag and calls begin; onStep then lowers the fill and sets
 * that flag again at 0.
 */
#include "game/match/btn_lock.h"

#include <algorithm>

#include "engine/ui/button.h"
#include "game/match/game_manage.h"

namespace horde {

namespace {
constexpr std::string_view kRecover = "btnRecover";
constexpr std::string_view kAddZombie = "btnAddZombie";
}  // namespace

void btnLock::describe(ClassBuilder<btnLock>& b) {
  b.field("lockShow", &btnLock::lockShow)
      .hidden("CD", &btnLock::CD)
      .hidden("btnName", &btnLock::btnName)
      .hidden("coolingDown", &btnLock::coolingDown)
      .hidden("gm", &btnLock::gm)
      .op("begin", &btnLock::begin);
}

void btnLock::onStart() {
  SceneObject* gmObject = world().findFirstWithTag("gameManage");
  gm = CompRef<gameManage>(gmObject ? gmObject->getComponent<gameManage>() : nullptr);
  if (!gm) world().log().error("btnLock on '" + object().path() + "': no gameManage found");
  if (Image* img = lockShow.get()) img->setFillAmount(0);
  adoptButton();
}

// The nearest button at or above this object, if its scene handler is one of the two skills:
// from now on a click calls that skill with this overlay.
void btnLock::adoptButton() {
  for (SceneObject* o = &object(); o; o = o->parent()) {
    Button* button = o->getComponent<Button>();
    if (!button) continue;
    // A copy, because onClickOperation is cleared below while the name still has to choose the
    // skill.
    const std::string op = button->onClickOperation;
    if (op != kRecover && op != kAddZombie) return;
    SceneObject* target = button->onClickObject.get();
    CompRef<gameManage> receiver(target ? target->getComponent<gameManage>() : nullptr);
    if (!receiver) return;
    button->onClickOperation.clear();
    const CompRef<btnLock> self(this);
    const bool recover = op == kRecover;
    // The listener holds references, not pointers, and looks the receiver up at click time, so a
    // gameManage gone by then makes the click do nothing.
    button->addListener([receiver, self, recover] {
      if (gameManage* g = receiver.get()) {
        if (recover)
          g->btnRecover(self);
        else
          g->btnAddZombie(self);
      }
    });
    return;
  }
}

void btnLock::begin() {
  if (Image* img = lockShow.get()) img->setFillAmount(1);
  coolingDown = true;
}

void btnLock::onStep() {
  if (!coolingDown) return;
  Image* img = lockShow.get();
  float fill = img ? static_cast<float>(img->fillAmount) : 0.0f;
  if (CD > 0) {
    // The drain is linear: with CD 5 and a step of 0.1 s the fill falls by 0.02, so 1 reaches 0
    // after about 50 steps. The clamp makes the end exactly 0, which the comparison below relies
    // on.
    fill = std::clamp(fill - (1.0f / CD) * static_cast<float>(world().deltaTime()), 0.0f, 1.0f);
  } else {
    // A cooldown of 0 ends at once; a negative one is a scene fault that would never end.
    if (CD < 0 && !badCdReported_) {
      world().log().error("btnLock on '" + object().path() + "': negative CD " +
                          std::to_string(CD) + " ends at once");
      badCdReported_ = true;
    }
    fill = 0;
  }
  if (img) img->setFillAmount(fill);
  if (fill != 0.0f) return;
  coolingDown = false;
  gameManage* g = gm.get();
  if (!g) return;
  if (btnName == kRecover)
    g->btnRecoverDO = true;
  else if (btnName == kAddZombie)
    g->btnAddZombieDO = true;
}

}  // namespace horde
