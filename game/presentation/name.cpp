/*
 * Fills in a text label once at start, then moves it with parentObj on each physics step. The
 * label's lifetime follows that object too.
 */
#include "game/presentation/name.h"

#include "engine/render/text_mesh.h"

namespace horde {

void name::onStart() {
  SceneObject* child = object().findChild("nameText");
  TextMesh* mesh = child ? child->getComponent<TextMesh>() : nullptr;
  if (!mesh) {
    world().log().error("name on '" + object().path() +
                        "': no child 'nameText' with a TextMesh; the label shows nothing");
    return;
  }
  // An empty list has no valid index to draw, so the mesh keeps its colour and still gets its
  // text.
  if (colorList.empty()) {
    world().log().error("name on '" + object().path() + "': colorList is empty; colour kept");
  } else {
    mesh->color = colorList[static_cast<size_t>(
        world().random().range(0, static_cast<int>(colorList.size())))];
  }
  mesh->text = nameText;
}

void name::onStep() {
  SceneObject* parent = parentObj.get();
  if (!parent) {
    // The label is not removed along with parentObj by this reference, so it removes itself once
    // that is gone.
    world().destroy(object());
    return;
  }
  const Transform& pt = parent->transform();
  const glm::vec3 p = pt.position();
  // Shifted by half the parent's z scale: a parent at z 10 with scale 2 puts the label at z 9.
  transform().setPosition({p.x, p.y, p.z - 0.5f * pt.localScale().z});
}

void name::describe(ClassBuilder<name>& b) {
  b.field("parentObj", &name::parentObj)
      .field("colorList", &name::colorList)
      .field("nameText", &name::nameText);
}

}  // namespace horde
