#include "app/bot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <ostream>
#include <thread>
#include <vector>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/nav/nav_system.h"
#include "engine/ui/button.h"
#include "engine/ui/joystick.h"
#include "game/match/btn_lock.h"
#include "game/match/game_manage.h"
#include "game/match/player.h"
#include "game/match/pref_keys.h"
#include "game/units/zombie.h"
#include "game/world/enemy.h"

namespace horde {

// ---- summaries -------------------------------------------------------------------------------

std::string summaryJson(const MatchSummary& s) {
  nlohmann::ordered_json j;
  j["level"] = s.level;
  j["result"] = s.result;
  j["seconds"] = std::round(s.seconds * 100) / 100;
  j["coinsBefore"] = s.coinsBefore;
  j["coinsAfter"] = s.coinsAfter;
  j["peakHorde"] = s.peakHorde;
  return j.dump();
}

// ---- the autopilot ---------------------------------------------------------------------------

namespace {

constexpr double kEndPanelWaitSeconds = 5;  // the panel shows 2 s after the outcome
constexpr double kReachMatchSeconds = 60;   // game seconds to get from the start to a match
constexpr float kFieldHalf = 58;            // goals stay inside the district's streets

struct Horde {
  SceneObject* leader = nullptr;
  int count = 0;
  glm::vec3 centre{0.0f};
  int seen = 0;  // zombies of it on the field
};

gameManage* findMatch(World& w) {
  SceneObject* o = w.findFirstWithTag("gameManage");
  return o ? o->getComponent<gameManage>() : nullptr;
}

// The button on or below `root` whose scene handler is `op`.
Button* buttonFor(SceneObject* root, std::string_view op) {
  if (!root) return nullptr;
  if (Button* b = root->getComponent<Button>(); b && b->onClickOperation == op) return b;
  for (SceneObject* c : root->children())
    if (Button* b = buttonFor(c, op)) return b;
  return nullptr;
}

float flatDistance(const glm::vec3& a, const glm::vec3& b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

}  // namespace

// What the autopilot sees and decides, refreshed a few times a second.
struct Bot::Pilot {
  World& world;
  explicit Pilot(World& w) : world(w) {}

  double nextThink = 0;
  std::vector<Horde> rivals;
  std::vector<glm::vec3> civilians, fallen, mineAll;
  glm::vec3 mine{0.0f};  // centre of the part of the horde that keeps up with the marker
  int mineSeen = 0;      // zombies of that part
  float damaged = 0;     // share of the horde below 60 % health
  const char* mode = "";

  void look(SceneObject& marker) {
    rivals.clear();
    civilians.clear();
    fallen.clear();
    mineAll.clear();
    int hurt = 0;
    world.forEachWithTag("zombie", [&](SceneObject& o) {
      zombie* z = o.getComponent<zombie>();
      if (!z) return;
      const glm::vec3 p = o.transform().position();
      if (z->recoverDO) {
        fallen.push_back(p);
        return;
      }
      SceneObject* horde = z->target.get();
      if (!horde || z->dieDO) return;
      if (horde == &marker) {
        mineAll.push_back(p);
        if (z->hpTemp < 0.6f * z->HP_player) ++hurt;
        return;
      }
      auto it = std::find_if(rivals.begin(), rivals.end(),
                             [&](const Horde& h) { return h.leader == horde; });
      if (it == rivals.end()) {
        Horde h;
        h.leader = horde;
        if (enemy* e = horde->getComponent<enemy>()) h.count = e->zombieCountTemp;
        rivals.push_back(h);
        it = rivals.end() - 1;
      }
      it->centre += p;
      ++it->seen;
    });
    for (Horde& h : rivals) h.centre /= static_cast<float>(h.seen);
    // Zombies stuck far away (behind a fence, off the paths) do not hold the marker back.
    const glm::vec3 at = marker.transform().position();
    const float reach = 12 + 2 * std::sqrt(static_cast<float>(mineAll.size()));
    glm::vec3 sum{0.0f};
    mineSeen = 0;
    for (const glm::vec3& p : mineAll)
      if (flatDistance(p, at) < reach) sum += p, ++mineSeen;
    mine = mineSeen ? sum / static_cast<float>(mineSeen) : at;
    damaged = mineAll.empty() ? 0 : static_cast<float>(hurt) / static_cast<float>(mineAll.size());
    world.forEachWithTag("people", [&](SceneObject& o) {
      if (!o.destroying()) civilians.push_back(o.transform().position());
    });
  }

  // Where the marker should head for, and how hard to push the stick (0..1).
  std::pair<glm::vec3, float> decide(const glm::vec3& at, int own) {
    const float ownF = static_cast<float>(own);
    // The strongest rival close enough to hurt us, and the nearest one we clearly outnumber.
    const Horde* threat = nullptr;
    const Horde* prey = nullptr;
    float preyDist = std::numeric_limits<float>::infinity();
    for (const Horde& h : rivals) {
      const float d = flatDistance(h.centre, mine);
      const float strength = static_cast<float>(h.count);
      if (strength > ownF * 0.8f && d < 14 + std::sqrt(strength) * 2 &&
          (!threat || h.count > threat->count))
        threat = &h;
      if (strength * 1.3f < ownF && own >= 4 && d < preyDist) {
        prey = &h;
        preyDist = d;
      }
    }
    auto nearThreat = [&](const glm::vec3& p) {
      return threat && flatDistance(p, threat->centre) < 16 + std::sqrt(float(threat->count));
    };
    // Food: civilians, and fallen zombies that join whoever touches them.
    auto bestFood = [&](const glm::vec3& from, glm::vec3& out) {
      float best = std::numeric_limits<float>::infinity();
      for (const glm::vec3& c : civilians) {
        if (nearThreat(c)) continue;
        const float d = flatDistance(c, from);
        if (d < best) best = d, out = c;
      }
      for (const glm::vec3& f : fallen) {
        if (nearThreat(f)) continue;
        const float d = flatDistance(f, from) * 0.5f;
        if (d < best) best = d, out = f;
      }
      return best < std::numeric_limits<float>::infinity();
    };

    glm::vec3 goal = at;
    const float lag = flatDistance(mine, at);
    const float leash = 4 + std::sqrt(std::max(ownF, 1.0f));
    if (mineSeen == 0 && !mineAll.empty()) {
      // The whole horde fell behind: go back for the nearest zombie.
      mode = "regroup";
      goal = *std::min_element(mineAll.begin(), mineAll.end(), [&](auto& a, auto& b) {
        return flatDistance(a, at) < flatDistance(b, at);
      });
    } else if (threat) {
      mode = "flee";
      glm::vec3 away = mine - threat->centre;
      away.y = 0;
      if (glm::dot(away, away) < 1e-4f) away = glm::vec3(0, 0, 1);
      goal = at + glm::normalize(away) * 20.0f;
      // Run toward food on the far side when there is some.
      glm::vec3 food{0.0f};
      if (bestFood(goal, food) && flatDistance(food, goal) < 20) goal = food;
    } else if (prey) {
      // Drive through the rival so that the whole horde meets it and sweeps its fallen up.
      mode = "attack";
      glm::vec3 through = prey->centre - at;
      through.y = 0;
      goal = prey->centre;
      if (glm::dot(through, through) > 1e-4f) goal += glm::normalize(through) * 4.0f;
    } else {
      mode = "hunt";
      glm::vec3 food{0.0f};
      if (bestFood(at, food))
        goal = food;
      else if (!rivals.empty())
        goal = rivals.front().centre;  // nothing to eat: go and fight
    }
    goal.x = std::clamp(goal.x, -kFieldHalf, kFieldHalf);
    goal.z = std::clamp(goal.z, -kFieldHalf, kFieldHalf);

    // Keep the horde together: the marker waits for zombies that fell behind.
    float push = 1;
    if (mineSeen > 0 && lag > leash) push = std::max(0.2f, 1 - (lag - leash) / leash);
    if (flatDistance(goal, at) < 0.8f) push = 0;
    return {goal, push};
  }

  // Whether a zombie created at `p` would stand on walkable ground (not inside a building the
  // marker crossed).
  bool walkable(const glm::vec3& p) const {
    const NavSystem* nav = world.service<NavSystem>();
    if (!nav || !nav->mesh()) return true;
    const auto q = nav->nearestPoint(p, 0.5f);
    return q && flatDistance(*q, p) < 0.25f;
  }
};

Bot::Bot(GameApp& app, BotOptions options)
    : app_(app), options_(options), pilot_(std::make_unique<Pilot>(app.world())) {}

Bot::~Bot() {
  app_.world().input().setJoystick({});
}

void Bot::enterMatch() {
  World& w = app_.world();
  // The buttons a player presses on the way to a match: the loading screen's start button,
  // the menu's play button, and "no thanks" to the larger-horde offer.
  auto onTheWay = [](const SceneObject& o, const Button& b) {
    return o.name() == "BtnStart" || b.onClickOperation == "btnPlay" ||
           b.onClickOperation == "ShowJiangShiFo";
  };
  const double giveUp = w.time() + kReachMatchSeconds;
  while (w.sceneName() != "game" && w.time() < giveUp) {
    bool pressed = false;
    for (SceneObject* o : w.objects()) {
      Button* b = o->getComponent<Button>();
      if (b && b->clickable() && onTheWay(*o, *b) && b->click()) {
        pressed = true;
        break;
      }
    }
    // The loading screen waits for the menu, which is read on another thread in real time.
    if (!pressed && w.sceneBuildIndex() == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    app_.frame();
  }
  if (w.sceneName() != "game") {
    w.log().info("bot: no way to a match on screen; loading \"game\"");
    w.loadSceneNow("game");
  }
}

MatchSummary Bot::playMatch() {
  World& w = app_.world();
  if (w.sceneName() != "game") enterMatch();
  app_.frame();  // the match sets itself up before its first frame
  // First-level hints cover the screen until tapped.
  for (SceneObject* o : w.objects())
    if (Button* b = o->getComponent<Button>();
        b && b->onClickOperation == "btnClose" && b->clickable())
      b->click();
  MatchSummary s;
  gameManage* gm = findMatch(w);
  player* me = gm ? gm->playerScript.get() : nullptr;
  if (!gm || !me) {
    s.result = "error";
    w.log().error("bot: the scene \"game\" has no match controller or player's horde");
    return s;
  }
  s.level = gm->level;
  s.coinsBefore = gm->coinAtStart();
  const double start = w.time();
  pilot_->nextThink = start;

  SceneObject& marker = me->object();
  Joystick* stick = me->joystick.get();
  SceneObject* camera = stick ? stick->viewCamera.get() : nullptr;
  auto buttonAt = [&](std::string_view path) {
    SceneObject* o = w.find(path);
    return o ? o->getComponent<Button>() : nullptr;
  };
  Button* recover = buttonAt("Canvas/BtnRecover");
  Button* addZombie = buttonAt("Canvas/BtnAddZombie");
  auto ready = [&](Button* b) {
    if (!b) return false;
    for (SceneObject* c : b->object().children())
      if (auto* lock = c->getComponent<btnLock>()) return !lock->coolingDown;
    return true;
  };

  double decidedAt = -1;
  double nextTrace = start;
  while (true) {
    const double now = w.time();
    s.peakHorde = std::max(s.peakHorde, me->zombieCountTemp);
    if (gm->outcome() != gameManage::Outcome::None) {
      if (decidedAt < 0) {
        decidedAt = now;
        s.result = gm->outcome() == gameManage::Outcome::Won ? "win" : "lose";
        s.seconds = now - start;
        w.input().setJoystick({});
      }
      SceneObject* panel =
          (gm->outcome() == gameManage::Outcome::Won ? gm->gameWinUI : gm->gameLoseUI).get();
      if ((panel && panel->activeInHierarchy()) || now - decidedAt > kEndPanelWaitSeconds) break;
    } else if (now - start > options_.timeoutSeconds) {
      s.result = "timeout";
      s.seconds = now - start;
      w.input().setJoystick({});
      break;
    } else if (now >= pilot_->nextThink) {
      pilot_->nextThink = now + options_.thinkSeconds;
      pilot_->look(marker);
      const glm::vec3 at = marker.transform().position();
      auto [goal, push] = pilot_->decide(at, me->zombieCountTemp);
      glm::vec3 dir = goal - at;
      dir.y = 0;
      Input::Stick out{};
      if (push > 0 && glm::dot(dir, dir) > 1e-6f) {
        dir = glm::normalize(dir);
        // The stick works in the view's frame: up is the camera's flat forward.
        glm::vec3 fwd{0, 0, 1};
        if (camera) {
          glm::vec3 f = camera->transform().forward();
          f.y = 0;
          if (glm::dot(f, f) > 1e-8f) fwd = glm::normalize(f);
        }
        const glm::vec3 right{fwd.z, 0, -fwd.x};
        out = {glm::dot(dir, right) * push, glm::dot(dir, fwd) * push};
      }
      w.input().setJoystick(out);
      if (options_.trace && now >= nextTrace) {
        nextTrace = now + options_.traceSeconds;
        std::ostream& t = *options_.trace;
        t << "bot t=" << static_cast<int>(now - start) << " own=" << me->zombieCountTemp
          << " near=" << pilot_->mineSeen << " mode=" << pilot_->mode
          << " civilians=" << pilot_->civilians.size() << " fallen=" << pilot_->fallen.size()
          << " rivals=";
        for (const Horde& h : pilot_->rivals)
          t << h.count << "@" << static_cast<int>(flatDistance(h.centre, pilot_->mine)) << " ";
        t << "lag=" << static_cast<int>(flatDistance(pilot_->mine, at)) << "\n";
      }
      if (ready(addZombie) && pilot_->walkable(at)) addZombie->click();
      if (pilot_->damaged > 0.3f && ready(recover)) recover->click();
    }
    app_.frame();
  }
  PreferenceStore& store = app_.store();
  s.coinsAfter = std::max(0, store.getInt(prefs::kCoin));
  return s;
}

bool Bot::startNextMatch(const MatchSummary& last) {
  World& w = app_.world();
  gameManage* gm = findMatch(w);
  Button* next = nullptr;
  if (gm && last.result == "win") next = buttonFor(gm->gameWinUI.get(), "btnNext");
  if (gm && last.result == "lose") next = buttonFor(gm->gameLoseUI.get(), "btnRestart");
  if (next && next->click()) {
    app_.frame();  // the switch happens at the end of the frame
    return w.sceneName() == "game";
  }
  // An undecided match offers no restart: leave it for the menu and start from there.
  if (gm && last.result != "win" && last.result != "lose") {
    gm->btnMain();
    app_.frame();
  }
  enterMatch();
  return w.sceneName() == "game";
}

int Bot::run(std::ostream& out) {
  for (int i = 0; i < options_.levels; ++i) {
    const MatchSummary s = playMatch();
    out << summaryJson(s) << '\n' << std::flush;
    if (s.result == "error") return 1;
    if (i + 1 < options_.levels && !startNextMatch(s)) return 1;
  }
  return 0;
}

}  // namespace horde
