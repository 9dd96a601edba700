/*
 * Hands timed work to the world with this component as its owner, and turns enable switches into
 * hooks.
 */
#include "engine/core/component.h"

#include "engine/core/world.h"

namespace horde {

void Component::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  // The flag is already stored, so a component not yet created only remembers it, without a hook.
  if (!created_ || dead_ || !object_ || object_->isTemplate() || !object_->activeInHierarchy())
    return;
  if (e) onEnable();
  else onDisable();
}

void Component::startTask(Task task) { world().startTask(*this, std::move(task)); }
void Component::invoke(std::string_view op, double delaySeconds) {
  world().invoke(*this, op, delaySeconds);
}
void Component::cancelInvokes() { world().cancelInvokes(*this); }

}  // namespace horde
