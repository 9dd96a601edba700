#include "engine/core/component.h"

#include "engine/core/world.h"

namespace horde {

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
void Component::startTask(Task task) { world().startTask(*this, std::move(task)); }
void Component::invoke(std::string_view op, double delaySeconds) {
  world().invoke(*this, op, delaySeconds);
}
void Component::cancelInvokes() { world().cancelInvokes(*this); }

}  // namespace horde
