/*
 * Runs one match from setup to stored result. setup fills the tables, reads level and coins,
 * places the rivals and starts the player's horde. After that, reports drive it: enemyDie counts
 * rivals down to a win and gameLose records a loss, and outcome_ lets just the first of the two
 * store coins and open its panel. Coins earned stay in coinCount until endBalance merges them into
 * the stored balance. The skill buttons close a ready flag that the btnLock reopens after its
 * cooldown.
 */
#include "game/match/game_manage.h"

#include <algorithm>
#include <functional>

#include "engine/store/preference_store.h"
#include "engine/ui/gui.h"
#include "game/match/btn_lock.h"
#include "game/match/player.h"
#include "game/match/pref_keys.h"
#include "game/match/saved_progress.h"
#include "game/platform/ui_data.h"
#include "game/units/spawns.h"
#include "game/units/zombie.h"
#include "game/world/enemy.h"

namespace horde {

namespace {

constexpr const char* kNameSuffix = "<color=#81C194FF><size=10>' 僵尸</size></color>";
constexpr const char* kKillSuffix = "<color=#81C194FF><size=90>' 僵尸 遭破坏</size></color>";
constexpr const char* kWalkPointTag = "enemyWalkPoint";
constexpr double kShowTextSeconds = 1.7;
constexpr double kEndPanelSeconds = 2;
const glm::quat kUnrotated(1, 0, 0, 0);

// The tags a match searches for the nearest object: rivals their prey and other hordes,
// civilians and ranged zombies the zombies. Their grids are made before the first step.
constexpr std::string_view kSearchedTags[] = {"people", "zombie", "Player"};

const char* const kEnemyNames[] = {
    "马尔科姆", "琳达", "莉莉",   "琼",   "贝蒂",   "惠特尼", "查尔斯", "斯坦利", "詹姆斯",
    "盖理",     "马克", "威廉",   "亨利", "马提尼", "比尔",   "约瑟",   "吉吉",   "蕾切尔",
    "里斯",     "詹妮", "米歇尔", "卡门", "杰夫",   "埃里克", "杰基"};
// Indexed by level and held at the last entry: level 1 gives 1 rival, level 4 gives 4, level 7 and
// above give 7. No entry may be 0, since placeRivals divides by the count.
constexpr int kEnemyCounts[] = {1, 1, 2, 3, 4, 5, 6, 7};
constexpr int kRewardEntries = 31;

// `index` held to the last entry of a table of `size` entries (size > 0).
int clampIndex(int index, size_t size) {
  // Just the upper end is held; a negative index would pass through, and an empty table would give
  // -1.
  return std::min(index, static_cast<int>(size) - 1);
}

void setText(const CompRef<Text>& label, std::string text) {
  if (Text* t = label.get()) t->text = std::move(text);
}

void setActive(const ObjectRef& ref, bool active) {
  if (SceneObject* o = ref.get()) o->setActive(active);
}

// A rival needs at least one zombie to be beaten: a count n draws n - 2 to n + 1 zombies.
constexpr int kMinZombieCount = 3;

// An empty result means the list is accepted. {0, 3, 4} passes because entry 0 is skipped, while
// {3, 2} is refused for entry 1; a single entry serves every level and is therefore checked
// itself.
std::string checkZombieCounts(const std::vector<int>& counts) {
  if (counts.empty()) return "needs at least one entry";
  // Entry 0 serves no level unless it is the only one.
  for (size_t i = counts.size() == 1 ? 0 : 1; i < counts.size(); ++i)
    if (counts[i] < kMinZombieCount)
      return "entry " + std::to_string(i) + " is " + std::to_string(counts[i]) +
             "; a rival needs a count of at least " + std::to_string(kMinZombieCount);
  return {};
}

std::string checkCooldown(const float& seconds) {
  return seconds < 0 ? "a cooldown cannot be negative" : std::string();
}

}  // namespace

void gameManage::describe(ClassBuilder<gameManage>& b) {
  b.field("zombieColor", &gameManage::zombieColor)
      .hidden("enemyCountLevel", &gameManage::enemyCountLevel)
      .hidden("enemyCountTemp", &gameManage::enemyCountTemp)
      .field("zombieCountLevel", &gameManage::zombieCountLevel,
             std::function<std::string(const std::vector<int>&)>(checkZombieCounts))
      .field("levelText", &gameManage::levelText)
      .field("zombieObj", &gameManage::zombieObj)
      .field("playerScript", &gameManage::playerScript)
      .field("gameWinUI", &gameManage::gameWinUI)
      .field("gameLoseUI", &gameManage::gameLoseUI)
      .field("showText", &gameManage::showText)
      .field("coinText", &gameManage::coinText)
      .hidden("rewardLevel", &gameManage::rewardLevel)
      .field("rewardText", &gameManage::rewardText)
      .hidden("enemyName", &gameManage::enemyName)
      .field("nameInUI", &gameManage::nameInUI)
      .field("btnRecoverCD", &gameManage::btnRecoverCD,
             std::function<std::string(const float&)>(checkCooldown))
      .field("btnAddZombieCD", &gameManage::btnAddZombieCD,
             std::function<std::string(const float&)>(checkCooldown))
      .field("controlTis", &gameManage::controlTis)
      .field("playTis", &gameManage::playTis)
      .hidden("level", &gameManage::level)
      .hidden("levelTempZombieCount", &gameManage::levelTempZombieCount)
      .hidden("levelTempEnemyCount", &gameManage::levelTempEnemyCount)
      .hidden("btnRecoverDO", &gameManage::btnRecoverDO)
      .hidden("btnAddZombieDO", &gameManage::btnAddZombieDO)
      .hidden("coinCount", &gameManage::coinCount)
      .op("countCheck", &gameManage::countCheck)
      .op("coinAdd", &gameManage::coinAdd)
      .op("enemyDie", &gameManage::enemyDie)
      .op("gameLose", &gameManage::gameLose)
      .op("btnRestart", &gameManage::btnRestart)
      .op("btnPause", &gameManage::btnPause)
      .op("btnResume", &gameManage::btnResume)
      .op("btnMain", &gameManage::btnMain)
      .op("btnNext", &gameManage::btnNext)
      .op("btnRecover", &gameManage::btnRecover)
      .op("btnAddZombie", &gameManage::btnAddZombie);
}

// ---- tables and setup ----------------------------------------------------------------------

void gameManage::countCheck() {
  rewardLevel.assign(kRewardEntries, 0);
  // Entry i pays 30 + 20 * i, so level 1 earns 50 and level 30 earns 630, which higher levels get
  // too. Entry 0 stays 0.
  for (int i = 1; i < kRewardEntries; ++i) rewardLevel[static_cast<size_t>(i)] = 30 + 20 * i;
  enemyName.assign(std::begin(kEnemyNames), std::end(kEnemyNames));
  enemyCountLevel.assign(std::begin(kEnemyCounts), std::end(kEnemyCounts));
}

void gameManage::onStart() {
  setup();
}

void gameManage::setup() {
  World& w = world();
  for (std::string_view tag : kSearchedTags) w.prepareNearest(tag);
  spawns::preloadAll(w);  // after the grids, which take room for the copies too
  spawns::reserveUnits(w, zombieObj);
  if (Gui* gui = Gui::of(w)) gui->reserve(2 * spawns::kUnitRoom);  // a health bar is two draws
  PreferenceStore* store = w.service<PreferenceStore>();
  // Has to run before the name lengths and table sizes are used below; clampIndex needs tables
  // that are not empty.
  countCheck();
  if (Text* t = showText.get()) {
    // The kill label takes the longest rival's name once, not at a kill mid-match.
    size_t longest = 0;
    for (const std::string& n : enemyName) longest = std::max(longest, n.size());
    // The finished message is the name with both suffixes, as the rival's name text already ends
    // in kNameSuffix. The sizes are bytes, which is what reserve counts.
    t->text.reserve(longest + std::string_view(kNameSuffix).size() +
                    std::string_view(kKillSuffix).size());
  }
  level = store ? prefs::readLevelChecked(*store, w.log()) : 1;
  if (level == 1) {
    setActive(controlTis, true);
    setActive(playTis, true);
  }
  setText(levelText, "关卡  " + std::to_string(level));
  coinCount = store ? prefs::readCoin(*store, w.log()) : 0;
  // Kept apart from coinCount so endBalance can later work out what this match alone earned.
  coinAtStart_ = coinCount;
  setText(coinText, std::to_string(coinCount));
  if (!store) w.log().error("gameManage: no preference store; nothing is saved");

  // Despite the name this is an index into enemyCountLevel; the rival count is the entry read from
  // it.
  levelTempEnemyCount = clampIndex(level, enemyCountLevel.size());
  const int rivals = enemyCountLevel[static_cast<size_t>(levelTempEnemyCount)];
  if (zombieCountLevel.empty()) {
    w.log().error("gameManage on '" + object().path() +
                  "': field zombieCountLevel is empty; no rival is placed");
    levelTempZombieCount = 0;
    enemyCountTemp = 0;
  } else {
    levelTempZombieCount = clampIndex(level, zombieCountLevel.size());
    placeRivals(rivals, zombieCountLevel[static_cast<size_t>(levelTempZombieCount)]);
  }

  if (player* p = playerScript.get()) {
    // Handed over before begin, which limits the zombie kinds by the size of this list and draws
    // the first horde from it.
    p->zombieObj = zombieObj;
    p->begin();
  } else {
    w.log().error("gameManage on '" + object().path() + "': field playerScript is not set");
  }
}

// Takes a walk point for each rival by switching it off, so that the next tag search offers the
// points still free, and switches the points back on at the end. Rivals that fail are skipped
// without being counted.
void gameManage::placeRivals(int rivals, int baseCount) {
  World& w = world();
  const std::vector<SceneObject*> allPoints = w.findWithTag(kWalkPointTag);
  std::vector<ObjectRef> kept;
  kept.reserve(allPoints.size());
  for (SceneObject* p : allPoints) kept.push_back(p->ref());

  // Zero until the loop is done, so the early return without a template leaves no rival to wait
  // for.
  enemyCountTemp = 0;
  SceneObject* proto = w.loadTemplate(spawns::kRivalHorde);
  if (!proto) return;  // loadTemplate wrote the error line
  SceneObject* nameProto = nameInUI.get();
  if (!nameProto)
    w.log().error("gameManage on '" + object().path() +
                  "': field nameInUI is not set; rivals get no name-list entry");
  // Splits the names into one block per rival so that two rivals cannot draw the same one. With 25
  // names and 7 rivals the width is 3: rival 0 draws from 0 to 2, rival 6 from 18 to 20, and the
  // last four names stay unused.
  const int width = static_cast<int>(enemyName.size()) / rivals;
  bool reusedReported = false;
  int placed = 0;

  for (int i = 0; i < rivals; ++i) {
    std::vector<SceneObject*> points = w.findWithTag(kWalkPointTag);
    if (points.empty()) {
      // Fewer walk points than rivals: the rest share points already taken.
      for (const ObjectRef& r : kept)
        if (SceneObject* p = r.get()) points.push_back(p);
      if (points.empty()) {
        w.log().error("gameManage: no walk point (tag enemyWalkPoint) for rival " +
                      std::to_string(i) + "; it is not placed");
        continue;
      }
      if (!reusedReported) {
        w.log().error("gameManage: " + std::to_string(rivals) + " rivals but only " +
                      std::to_string(kept.size()) +
                      " walk points; the rest start at walk points already used");
        reusedReported = true;
      }
    }
    const int pick = w.random().range(0, static_cast<int>(points.size()));
    SceneObject* point = points[static_cast<size_t>(pick)];
    SceneObject& leader = w.instantiate(*proto, point->transform().position(), kUnrotated);
    enemy* e = leader.getComponent<enemy>();
    if (!e) {
      w.log().error("gameManage: template enemyTarget has no enemy component");
      w.destroy(leader);
      continue;
    }
    e->zombieObj = zombieObj;
    // A base of 3 gives 1 to 4 zombies, so the smallest count checkZombieCounts accepts still
    // leaves one to beat.
    e->zombieCount = w.random().range(baseCount - 2, baseCount + 2);
    if (static_cast<size_t>(i) < zombieColor.size())
      e->zombieColor = zombieColor[static_cast<size_t>(i)];
    else if (!zombieColor.empty())
      e->zombieColor = zombieColor[static_cast<size_t>(
          w.random().range(0, static_cast<int>(zombieColor.size())))];
    else
      w.log().error("gameManage on '" + object().path() + "': field zombieColor is empty; rival " +
                    std::to_string(i) + " keeps its template's colour");
    e->level = level;
    const int nameIndex = w.random().range(i * width, i * width + width);
    e->nameText = enemyName[static_cast<size_t>(nameIndex)] + kNameSuffix;

    if (nameProto) {
      SceneObject& entry = w.instantiate(*nameProto, nameProto->transform().position(), kUnrotated);
      if (Text* t = entry.getComponentInChildren<Text>()) t->text = e->nameText;
      entry.setActive(true);
      entry.transform().setParent(nameProto->parent() ? &nameProto->parent()->transform() : nullptr,
                                  true);
      // The local scale is relative to the parent, so it is set after the entry has been attached.
      entry.transform().setLocalScale(glm::vec3(1.0f));
      e->nameInUI = entry.ref();
    }
    point->setActive(false);
    ++placed;
  }
  for (const ObjectRef& r : kept)
    if (SceneObject* p = r.get()) p->setActive(true);
  // Only rivals that exist can report their end; a rival that could not be placed is not waited
  // for.
  enemyCountTemp = placed;
}

// ---- reports -------------------------------------------------------------------------------

void gameManage::onUpdate() {
  World& w = world();
  PreferenceStore* store = w.service<PreferenceStore>();
  if (!store) return;
  // The wipe comes before the read, so the coin label reflects it in the same update.
  if (w.input().keyDown(Key::Delete)) store->deleteAll();
  // Shown as read by the match; a negative balance shows as 0 (the error line comes with the
  // reads that use it).
  setText(coinText, std::to_string(std::max(0, store->getInt(prefs::kCoin))));
}

void gameManage::coinAdd() {
  coinCount = prefs::addCoins(coinCount, 1, world().log());
  setText(coinText, std::to_string(coinCount));
}

// A report updates the counter and the kill message even after the match is decided; the win below
// runs once, when no rival is left and there is no outcome yet.
void gameManage::enemyDie(const std::string& nameText) {
  enemyCountTemp -= 1;
  if (Text* t = showText.get()) {
    t->object().setActive(false);
    t->object().setActive(true);
    t->text.assign(nameText).append(kKillSuffix);  // in the label's own room, kept between kills
  }
  startTask(waitShowText());
  if (enemyCountTemp > 0) return;
  if (outcome_ != Outcome::None) return;  // the first outcome stands
  // Set before anything is paid, so that a repeated report cannot add the reward twice.
  outcome_ = Outcome::Won;
  startTask(waitGameWin());
  // Looked up before level is raised below: winning level 1 pays 50, not the 70 of level 2.
  const int reward = rewardLevel.empty()
                         ? 0
                         : rewardLevel[static_cast<size_t>(clampIndex(level, rewardLevel.size()))];
  setText(rewardText, "+" + std::to_string(reward));
  World& w = world();
  if (PreferenceStore* store = w.service<PreferenceStore>()) {
    store->setInt(prefs::kCoin, endBalance(reward));
    // The raised level is stored now, ahead of the panel, and the game scene loaded by btnNext
    // reads it back in its setup.
    level = prefs::nextLevel(level, w.log());
    store->setInt(prefs::kLevel, level);
  } else {
    level = prefs::nextLevel(level, w.log());
  }
}

// Coins earned are stored without a reward and the level is left alone, so the next match repeats
// the level.
void gameManage::gameLose() {
  if (outcome_ != Outcome::None) return;  // the first outcome stands
  outcome_ = Outcome::Lost;
  startTask(waitGameLose());
  if (PreferenceStore* store = world().service<PreferenceStore>())
    store->setInt(prefs::kCoin, endBalance(0));
}

int gameManage::endBalance(int reward) {
  Log& log = world().log();
  PreferenceStore* store = world().service<PreferenceStore>();
  const int now = store ? prefs::readCoin(*store, log) : 0;
  // Earned coins are the running count less the opening balance. With 100 at the start, 107 now
  // counted, 150 in the store and a reward of 50, earned is 7 and the result 207; storing
  // coinCount itself would drop the 50 added from outside.
  const int earned = prefs::addCoins(coinCount, -coinAtStart_, log);
  return prefs::addCoins(prefs::addCoins(now, earned, log), reward, log);
}

Task gameManage::waitShowText() {
  co_await waitSeconds(kShowTextSeconds);
  if (Text* t = showText.get()) t->object().setActive(false);
}

Task gameManage::waitGameWin() {
  // The wait delays just the panel; coins and level are stored by enemyDie without waiting.
  co_await waitSeconds(kEndPanelSeconds);
  showEndPanel(gameWinUI, "胜利");
}

Task gameManage::waitGameLose() {
  co_await waitSeconds(kEndPanelSeconds);
  showEndPanel(gameLoseUI, "失败");
}

void gameManage::showEndPanel(const ObjectRef& panel, const char* line) {
  setActive(panel, true);
  world().log().info(line);
  if (UIData* app = UIData::_Instance) {
    if (app->Switch == 1) app->ShowAdA8();
  } else {
    world().log().error("gameManage: no UIData; no advertisement is requested");
  }
}

// ---- buttons -------------------------------------------------------------------------------

void gameManage::btnRestart() {
  if (outcome_ == Outcome::None) {
    world().log().error("gameManage: btnRestart belongs on the win and lose panels; ignored");
    return;
  }
  world().loadScene("game");
}

void gameManage::btnPause() {
  world().setTimeScale(0);
}

void gameManage::btnResume() {
  world().setTimeScale(1);
}

void gameManage::btnMain() {
  // Undoes a pause before leaving, so that the next scene does not begin at time scale 0.
  world().setTimeScale(1);
  world().loadScene("main");
}

void gameManage::btnNext() {
  world().setTimeScale(1);
  world().loadScene("game");
}

void gameManage::btnRecover(CompRef<btnLock> btnL) {
  btnLock* lock = btnL.get();
  if (!lock) {
    // Without its overlay nothing would make the skill ready again.
    world().log().error("gameManage: btnRecover needs the button's btnLock; ignored");
    return;
  }
  // A click during the cooldown is dropped without a message; the btnLock sets the flag back to
  // true once its fill is empty.
  if (!btnRecoverDO) return;
  btnRecoverDO = false;
  lock->begin();
  // Tells the overlay which of the two flags to set again; it reads the name and CD in its next
  // onStep, not in begin.
  lock->btnName = "btnRecover";
  lock->CD = btnRecoverCD;
  world().forEachWithTag("zombie", [](SceneObject& o) {
    // The tag covers rival zombies too, so isPlayer picks out the player's own.
    if (zombie* z = o.getComponent<zombie>(); z && z->isPlayer) z->recover();
  });
}

void gameManage::btnAddZombie(CompRef<btnLock> btnL) {
  btnLock* lock = btnL.get();
  if (!lock) {
    world().log().error("gameManage: btnAddZombie needs the button's btnLock; ignored");
    return;
  }
  if (!btnAddZombieDO) return;
  // Same sequence as btnRecover, but with its own flag and cooldown, so the two skills can cool
  // down side by side.
  btnAddZombieDO = false;
  lock->begin();
  lock->btnName = "btnAddZombie";
  lock->CD = btnAddZombieCD;
  if (player* p = playerScript.get())
    p->addZombie();
  else
    world().log().error("gameManage on '" + object().path() + "': field playerScript is not set");
}

}  // namespace horde
