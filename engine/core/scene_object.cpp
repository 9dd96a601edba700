/*
 * Keeps one object's tag, active state, child paths and components, and tells the world when the
 * tag changes or the object becomes active. An object is active in the hierarchy only while its
 * own flag and its parent's effective state are both set, so a change is pushed down the subtree.
 * Template objects update the same state without notifying the world or running onDisable.
 */
#include "engine/core/scene_object.h"

#include <cassert>

#include "engine/core/world.h"

namespace horde {

SceneObject::SceneObject(World& w, uint64_t id, std::string name)
    : world_(w), id_(id), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::setTag(std::string tag) {
  if (tag == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(tag);
  // By now tag_ holds the new text, so the old one has to be passed along.
  if (!template_) world_.retag(*this, old);
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::refreshActive(bool parentActive) {
  const bool was = activeInHierarchy_;
  activeInHierarchy_ = parentActive && activeSelf_;
  if (activeInHierarchy_ && !was && !template_) world_.onActivated(*this);
  if (!activeInHierarchy_ && was && !template_)
    for (size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (c.created_ && !c.dead_ && c.enabled_) c.onDisable();
    }
  // Children are visited even if this object's state did not change. Each combines the result with
  // its own flag, so a child switched off itself stays off when its parent comes back.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(activeInHierarchy_);
}

SceneObject* SceneObject::findChild(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (SceneObject* c : at->children_)
      if (c->name_ == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  // "arm/hand" steps to arm, then to hand; "arm/" ends at arm. The first child with a matching
  // name is taken without backtracking, and an empty path gives null.
  return at == this ? nullptr : const_cast<SceneObject*>(at);
}

std::string SceneObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

Component* SceneObject::getComponent(std::string_view className) const {
  for (const auto& c : components_)
    if (c->info_->name == className) return c.get();
  return nullptr;
}

Component& SceneObject::attach(std::unique_ptr<Component> c, const ClassInfo& info) {
  c->object_ = this;
  c->info_ = &info;
  c->created_ = false;
  c->started_ = false;
  c->startQueued_ = false;
  c->dead_ = false;
  // The size before the push is the new component's index, so its key lands in the matching slot;
  // components past kInlineKeys get none.
  if (components_.size() < kInlineKeys) componentKeys_[components_.size()] = info.key;
  components_.push_back(std::move(c));
  return *components_.back();
}

void SceneObject::sendMessage(std::string_view op, const Value& arg) {
  bool received = false;
  // Index loop: a receiver may add components to this object.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    const OperationInfo* o = c.info_->operation(op);
    if (!o) continue;
    // Set before the call, so refused arguments are not also reported as a missing receiver.
    received = true;
    std::string err;
    if (o->args.empty()) {
      err = o->call(c, {});
    } else if (o->args.size() == 1) {
      err = o->call(c, std::span<const Value>(&arg, 1));
    } else {
      err = "takes " + std::to_string(o->args.size()) + " arguments; a message carries one";
    }
    if (!err.empty())
      world_.log().error("SendMessage " + std::string(op) + " to " + c.info_->name + " on '" +
                         name_ + "': " + err);
  }
  if (!received)
    world_.log().error("SendMessage " + std::string(op) + " has no receiver! (object '" + name_ +
                       "')");
}

}  // namespace horde
