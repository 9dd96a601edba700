/*
 * Looks behaviour classes and their settable fields up by exact name with linear scans, and adds
 * new classes while refusing a name already taken.
 */
#include "engine/anim/state_behaviour.h"

#include <stdexcept>

namespace horde {

const BehaviourField* BehaviourClass::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const BehaviourClass* AnimBehaviourRegistry::find(std::string_view name) const {
  for (const auto& c : classes_)
    if (c->name == name) return c.get();
  return nullptr;
}

const BehaviourClass& AnimBehaviourRegistry::insert(std::unique_ptr<BehaviourClass> c) {
  // Checked before the push, so a refused duplicate leaves the registry unchanged.
  if (find(c->name))
    throw std::logic_error("animation behaviour class '" + c->name + "' is registered twice");
  classes_.push_back(std::move(c));
  return *classes_.back();
}

}  // namespace horde
