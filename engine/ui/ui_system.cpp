/*
 * Walks the canvases in draw order, both for drawing and to find what lies under a pointer, and
 * turns pointer events into button states, clicks and joystick drags. Each pointer has a slot that
 * remembers its hovered button, pressed button and dragged joystick between events. After each
 * event the button flags are rebuilt from the slots, so several pointers can share a button.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace horde {

namespace {

// Checks just the object's own components, because walk stops at a hidden object and never reaches
// its descendants.
bool hiddenByCanvas(const SceneObject& o) {
  for (const auto& c : o.components())
    if (!c->enabled() && dynamic_cast<const Canvas*>(c.get())) return true;
  return false;
}

// An Image or Text that lets clicks through does not end the search: a Button or Joystick on the
// same object still makes it a target.
bool isRaycastTarget(const SceneObject& o) {
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    Component* p = c.get();
    if (auto* i = dynamic_cast<Image*>(p)) {
      if (i->raycastTarget) return true;
    } else if (auto* t = dynamic_cast<Text*>(p)) {
      if (t->raycastTarget) return true;
    } else if (dynamic_cast<Button*>(p) || dynamic_cast<Joystick*>(p)) {
      return true;
    }
  }
  return false;
}

template <class T>
T* enabledComponent(const SceneObject& o) {
  for (const auto& c : o.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) return t;
  return nullptr;
}

// Visits `o` and its shown descendants in draw order.
template <class F>
void walk(SceneObject& o, const UiPlacement& p, F& f) {
  // Parents come before their children and siblings go in list order, so what is visited later is
  // drawn on top.
  f(o, p);
  const auto& children = o.children();
  for (size_t i = 0; i < children.size(); ++i) {
    SceneObject& c = *children[i];
    if (!c.activeSelf() || hiddenByCanvas(c)) continue;
    walk(c, placementOfChild(p, c), f);
  }
}

void collectCanvases(SceneObject& o, std::vector<Canvas*>& out) {
  if (!o.activeSelf()) return;
  if (auto* c = o.getComponent<Canvas>()) {
    // A disabled canvas is left out together with everything below it, as the return applies to it
    // as well.
    if (c->enabled()) out.push_back(c);
    return;  // canvases inside it are part of it
  }
  for (SceneObject* child : o.children()) collectCanvases(*child, out);
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world), liveGui_(std::make_shared<Gui*>(&gui_)) {
  world_.provide<UiSystem>(this);
  world_.provide<Gui>(&gui_);
  // The callback holds a shared cell instead of this object, so it can outlive the UiSystem; the
  // destructor empties the cell and the callback then does nothing.
  world_.addSystem(SystemPhase::Draw, [live = liveGui_] {
    if (Gui* g = *live) g->beginFrame();
  });
}

UiSystem::~UiSystem() {
  *liveGui_ = nullptr;
  // Withdraws a service only if it is still this one, so a replacement registered later stays in
  // place.
  if (world_.service<UiSystem>() == this) world_.provide<UiSystem>(nullptr);
  if (world_.service<Gui>() == &gui_) world_.provide<Gui>(nullptr);
}

const std::vector<Canvas*>& UiSystem::canvases() {
  canvases_.clear();
  for (SceneObject* r : world_.roots()) collectCanvases(*r, canvases_);
  // Stable, so canvases with equal sortOrder keep their hierarchy order. The returned vector is a
  // member that the next call refills.
  std::stable_sort(canvases_.begin(), canvases_.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  return canvases_;
}

void UiSystem::forEachDrawn(const std::function<void(SceneObject&, const UiPlacement&)>& fn) {
  const Screen s = screen();
  // fn runs while canvases_ is being iterated, so it must not call canvases(), pick() or a pointer
  // event, which rebuild that list.
  for (Canvas* c : canvases()) walk(c->object(), canvasPlacement(*c, s), fn);
}

UiSystem::Target UiSystem::targetAt(float x, float y) {
  const Screen s = screen();
  const glm::vec2 point{x, y};
  Target t;
  SceneObject* root = nullptr;
  for (Canvas* c : canvases()) {
    auto visit = [&](SceneObject& o, const UiPlacement& p) {
      if (isRaycastTarget(o) && p.screenRect().contains(point)) {
        // Each later match overwrites the earlier one, which leaves the topmost object.
        t.hit = &o;
        root = &c->object();
      }
    };
    walk(c->object(), canvasPlacement(*c, s), visit);
  }
  // Climbs from the hit object to the nearest enabled Button or Joystick, so a press on a label
  // inside a button reaches the button. The search ends at the canvas object, and a Button wins
  // over a Joystick on the same object.
  for (SceneObject* o = t.hit; o; o = o->parent()) {
    t.button = enabledComponent<Button>(*o);
    t.joystick = t.button ? nullptr : enabledComponent<Joystick>(*o);
    if (t.button || t.joystick || o == root) break;
  }
  return t;
}

SceneObject* UiSystem::pick(float x, float y) {
  return targetAt(x, y).hit;
}

UiSystem::Pointer* UiSystem::slot(int pointer) {
  if (pointer < 0 || pointer >= kMaxPointers) return nullptr;
  return &pointers_[static_cast<size_t>(pointer)];
}

// Clears every button involved before setting any flag, so a button that one pointer leaves stays
// pressed if another still holds it. `before` is needed because the changed slot may no longer
// refer to the old button.
void UiSystem::refreshButtonStates(const Pointer& before) {
  auto clear = [](const CompRef<Button>& r) {
    if (Button* b = r.get()) b->hovered_ = b->pressed_ = false;
  };
  clear(before.hovered);
  clear(before.pressed);
  for (const Pointer& p : pointers_) {
    clear(p.hovered);
    clear(p.pressed);
  }
  for (const Pointer& p : pointers_) {
    if (Button* b = p.hovered.get()) b->hovered_ = true;
    if (Button* b = p.pressed.get()) b->pressed_ = true;
  }
}

void UiSystem::pointerDown(float x, float y, int pointer) {
  Pointer* s = slot(pointer);
  if (!s) return;
  if (s->down) pointerCancel(pointer);  // a lost release: the old press never clicks
  const Pointer before = *s;
  const Target t = targetAt(x, y);
  s->down = true;
  s->hovered = CompRef<Button>(t.button);
  // A button that is not clickable is still hovered, but it is not recorded as pressed and so
  // cannot click on release.
  s->pressed = CompRef<Button>(t.button && t.button->clickable() ? t.button : nullptr);
  // A joystick already held by one pointer is not given to a second.
  if (t.joystick && !t.joystick->dragging()) {
    t.joystick->beginDrag(pointer, x, y);
    s->joystick = CompRef<Joystick>(t.joystick);
  }
  refreshButtonStates(before);
}

void UiSystem::pointerMove(float x, float y, int pointer) {
  Pointer* s = slot(pointer);
  if (!s) return;
  const Pointer before = *s;
  s->hovered = CompRef<Button>(targetAt(x, y).button);
  // Goes to the joystick stored at the press, not the one under the pointer, so the drag continues
  // outside the control.
  if (Joystick* j = s->joystick.get()) j->drag(pointer, x, y);
  refreshButtonStates(before);
}

void UiSystem::pointerUp(float x, float y, int pointer) {
  Pointer* s = slot(pointer);
  if (!s) return;
  const Pointer before = *s;
  const Target t = targetAt(x, y);
  // Taken before the slot is reset, for the click at the end; a release without a press yields
  // null.
  Button* pressed = s->down ? s->pressed.get() : nullptr;
  s->down = false;
  s->pressed = {};
  s->hovered = CompRef<Button>(t.button);
  if (Joystick* j = s->joystick.get()) j->endDrag(pointer);
  s->joystick = {};
  refreshButtonStates(before);
  // Last: the handler may change the interface or switch the scene.
  if (pressed && pressed == t.button) pressed->click();
}

void UiSystem::pointerCancel(int pointer) {
  Pointer* s = slot(pointer);
  if (!s) return;
  const Pointer before = *s;
  // Ends the drag before the slot is wiped, since the slot is what links the pointer to its
  // joystick.
  if (Joystick* j = s->joystick.get()) j->endDrag(pointer);
  *s = Pointer{};
  refreshButtonStates(before);
}

// The caller owns the result and must destroy it before the world, because its destructor still
// uses the world.
std::unique_ptr<UiSystem> installUi(World& world) {
  return std::make_unique<UiSystem>(world);
}

}  // namespace horde
