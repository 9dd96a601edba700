/*
 * Hides a panel when btnClose is called; a panel that was set but no longer resolves is skipped
 * silently.
 */
#include "game/menu/close_on_tap.h"

namespace horde {

void closeOnTap::describe(ClassBuilder<closeOnTap>& b) {
  b.field("panel", &closeOnTap::panel).op("btnClose", &closeOnTap::btnClose);
}

void closeOnTap::btnClose() {
  if (panel.isUnset()) {
    object().setActive(false);
  } else if (SceneObject* p = panel.get()) {
    p->setActive(false);
  }
}

}  // namespace horde
