#pragma once
// A quiet world with every class a rival, a civilian or the spawner touches, the animation and
// look modules over a throwaway assets root, a preference store, and the templates "name" and
// "peoplePoint". Nothing navigates: a civilian's walking shows as its agent's destination.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/anim_module.h"
#include "engine/audio/audio_module.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/render/render_module.h"
#include "engine/render/text_mesh.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "game/match/register_match.h"
#include "game/presentation/name.h"
#include "game/presentation/register_presentation.h"
#include "game/units/controller_pet_zoo.h"
#include "game/units/register_units.h"
#include "game/world/people.h"
#include "game/world/register_world.h"
#include "tests/data/temp_assets.h"

namespace horde::test {

// Civilians' controller: the integer "afraid" and the trigger "run".
inline constexpr const char* kCivilianController = R"({
  "parameters": [{"name": "afraid", "type": "int"}, {"name": "run", "type": "trigger"}],
  "states": [{"name": "walk", "clip": {"length": 1, "loop": true}}]
})";

// Records the game time at which each copy of its object was created.
struct SpawnProbe : Component {
  static std::vector<double>& times() {
    static std::vector<double> t;
    return t;
  }
  void onCreated() override { times().push_back(world().time()); }
  static void describe(ClassBuilder<SpawnProbe>&) {}
};

class WorldTest : public ::testing::Test {
 protected:
  WorldTest() {
    SpawnProbe::times().clear();
    ClassRegistry& c = world.classes();
    registerUiClasses(c);
    registerAnimClasses(c);
    registerAudioClasses(c);
    registerRenderClasses(c);
    registerNavClasses(c);
    registerUnitClasses(c);
    if (!c.find(typeid(ControllerPetZoo))) c.add<ControllerPetZoo>("ControllerPetZoo");
    registerMatchClasses(c);
    registerWorldClasses(c);
    registerPresentationClasses(c);
    c.add<SpawnProbe>("SpawnProbe");
    anim = installAnimation(world, AssetRoot(assets.path()));
    registerPresentationBehaviours(anim->behaviours());
    anim->addText("civilian", kCivilianController);
    render = installRender(world, AssetRoot(assets.path()));
    world.provide<PreferenceStore>(&store);

    SceneObject& label = world.createTemplate("name");
    label.addComponent<name>().colorList = {Color(1, 0, 0, 1)};
    world.createObject("nameText", &label).addComponent<TextMesh>();
    world.createTemplate("peoplePoint");
  }

  // Runs frames of 1/60 s until the game clock has advanced by `seconds`.
  void run(double seconds) {
    const double end = world.time() + seconds;
    while (world.time() < end - 1e-9) world.frame(1.0 / 60);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
  }

  SceneObject& tagged(const std::string& objName, std::string_view tag, glm::vec3 pos) {
    SceneObject& o = world.createObject(objName);
    o.setTag(std::string(tag));
    o.transform().setPosition(pos);
    return o;
  }

  // A civilian template: people (afraidDist 5, runDist 6, turnCD 2), an animator, an agent and
  // its navigation controller.
  SceneObject& civilianTemplate() {
    if (SceneObject* t = world.findTemplate("test/civilian")) return *t;
    SceneObject& t = world.createTemplate("test/civilian");
    t.setTag("people");
    auto& a = t.addComponent<Animator>();
    a.controller = "civilian";
    auto& agent = t.addComponent<NavAgent>();
    t.addComponent<ControllerPetZoo>().agent = CompRef<NavAgent>(&agent);
    auto& p = t.addComponent<people>();
    p.afraidDist = 5;
    p.runDist = 6;
    p.turnCD = 2;
    p.ani = CompRef<Animator>(&a);
    return t;
  }
  people& civilian(glm::vec3 pos) {
    SceneObject& o = world.instantiate(civilianTemplate(), pos, glm::quat(1, 0, 0, 0));
    return *o.getComponent<people>();
  }
  static NavAgent& agentOf(const Component& c) { return *c.object().getComponent<NavAgent>(); }

  std::vector<std::string> errorsSince(size_t mark) {
    std::vector<std::string> out;
    for (const LogLine& l : world.log().since(mark))
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  TempAssets assets;
  std::unique_ptr<AnimControllerLibrary> anim;  // the services outlive the world
  std::unique_ptr<RenderAssets> render;
  MemoryStore store;
  World world{{.echoLog = false}};
};

}  // namespace horde::test
