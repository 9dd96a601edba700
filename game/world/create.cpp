/*
 * Spawns civilians at random intervals. At start it collects the tagged spawn points and hands the
 * templates to spawns::reserveUnits; each physics step then compares the clock with timeTemp,
 * draws a point and a template, and creates one civilian there. Every path that gets past the
 * clock sets the next due time, failures included.
 */
#include "game/world/create.h"

#include "game/units/spawns.h"

namespace horde {

void create::onStart() {
  if (!(createCD > 0))
    world().log().error("create on '" + object().path() + "': createCD " +
                        std::to_string(createCD) +
                        " is not above 0; a civilian will come every physics step");
  createPeoplePoint.clear();
  for (SceneObject* p : world().findWithTag("createPeoplePoint"))
    createPeoplePoint.push_back(p->ref());
  spawns::reserveUnits(world(), people);
}

void create::onStep() {
  const double now = world().time();
  // timeTemp starts at 0, so the first civilian is due on the first step with a time above 0.
  // After that a createCD of 3 gives gaps of 2 to 4.
  if (!(now > timeTemp)) return;
  Random& rnd = world().random();
  // The next civilian is due whatever happens below, so a broken scene logs once per interval.
  const auto next = [&] { timeTemp = now + createCD + rnd.range(-createCD / 3, createCD / 3); };
  if (createPeoplePoint.empty()) {
    world().log().error("create on '" + object().path() +
                        "': no spawn points (tag createPeoplePoint); no civilian created");
    next();
    return;
  }
  // The integer range leaves out its upper bound, so the size itself is never drawn. Each draw
  // needs a non-empty list, hence the check before it.
  const ObjectRef& point = createPeoplePoint[static_cast<size_t>(
      rnd.range(0, static_cast<int>(createPeoplePoint.size())))];
  createPoint = point;
  if (people.empty()) {
    world().log().error("create on '" + object().path() +
                        "': people (civilian templates) is empty; no civilian created");
    next();
    return;
  }
  const ObjectRef& proto =
      people[static_cast<size_t>(rnd.range(0, static_cast<int>(people.size())))];
  SceneObject* spawn = point.get();
  SceneObject* source = proto.get();
  if (!spawn || !source) {
    world().log().error("create on '" + object().path() +
                        "': " + (spawn ? "the civilian template" : "the spawn point") +
                        " no longer exists; no civilian created");
    next();
    return;
  }
  world().instantiate(*source, spawn->transform().position(), glm::quat(1, 0, 0, 0));
  next();
}

void create::describe(ClassBuilder<create>& b) {
  b.field("createCD", &create::createCD)
      .field("people", &create::people)
      .hidden("timeTemp", &create::timeTemp)
      .hidden("createPeoplePoint", &create::createPeoplePoint)
      .hidden("createPoint", &create::createPoint);
}

}  // namespace horde
