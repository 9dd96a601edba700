/*
 * Runs the menu's shop on top of the preference store. onStart builds the price tables and loads
 * level and balance, then check and checkSpeed draw the browsed kind and the speed upgrade. An
 * upgrade purchase rereads the balance, looks up the price, charges it, stores the raised level
 * and redraws through the same two methods, which reload the levels from the store. Browsing only
 * moves zombieNum and calls check. Prices depend on the tables, the level fields and zombieNum, so
 * these must be current before a price is asked for.
 */
#include "game/menu/main_manage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>

#include "engine/render/mesh_renderer.h"
#include "engine/store/preference_store.h"
#include "game/match/pref_keys.h"
#include "game/match/saved_progress.h"
#include "game/menu/modules.h"
#include "game/platform/ui_data.h"
#include "game/units/zombie.h"

namespace horde {

namespace {

// Levels 0 to 9 have a next level to buy, so each price table holds ten entries; level 10 has
// none.
constexpr int kMaxLevel = prefs::kMaxUpgradeLevel;
constexpr int kInsertCoins = 1000;
// The largest base price is 100, so no price passes 100 * 1e6 = 100,000,000, which a 32-bit int
// holds.
constexpr float kMaxPriceFactor = 1e6f;  // keeps every price within the integer range
constexpr const char* kBirthFx = "FX/Birth_fx";
constexpr const char* kSuccess = "升级成功";
// glm's quaternion constructor takes w first, so this is the identity rotation.
const glm::quat kUnrotated(1, 0, 0, 0);

// Like the helpers below, skips a reference that resolves to nothing, so a scene can leave out a
// display without stopping the shop.
void setText(const CompRef<Text>& label, std::string text) {
  if (Text* t = label.get()) t->text = std::move(text);
}

// Shows `n` as a decimal number; the label is left alone when it already reads so (the balance
// is shown every frame).
void setNumber(const CompRef<Text>& label, int n) {
  Text* t = label.get();
  if (!t) return;
  // Room for the longest 32-bit value, "-2147483648", which takes 11 characters; to_chars adds no
  // terminator, hence the explicit length below.
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  const std::string_view shown(buf, static_cast<size_t>(r.ptr - buf));
  if (t->text != shown) t->text.assign(shown);
}

void setActive(const ObjectRef& ref, bool active) {
  if (SceneObject* o = ref.get()) o->setActive(active);
}

// Maps levels 0..10 onto a slider range of 0..1, e.g. level 7 to 0.7.
void setSlider(const CompRef<Slider>& slider, int level) {
  if (Slider* s = slider.get()) s->setValue(static_cast<float>(level) * 0.1f);
}

// Shows or hides the purchase control (the label's parent) and shows the price while it is
// shown.
void showPrice(const CompRef<Text>& label, bool purchasable, int price) {
  Text* t = label.get();
  if (!t) return;
  // The whole control is switched, not only its label, so the button goes away at the top level;
  // the label keeps its old price while hidden.
  if (SceneObject* control = t->object().parent()) control->setActive(purchasable);
  if (purchasable) t->text = std::to_string(price);
}

// The entry for level `level` of a price table, or -1 past its end (level 10 and above).
int tableEntry(const std::vector<int>& table, int level) {
  // Also tests the table's real size, so a table that countCheck has not filled yet gives -1
  // instead of an access past its end.
  if (level < 0 || level >= kMaxLevel || level >= static_cast<int>(table.size())) return -1;
  return table[static_cast<size_t>(level)];
}

// Validator of the zombieXS field: an empty result accepts the list, otherwise the text names the
// first bad entry. The test is written as !(x >= 0) because NaN fails every comparison and would
// slip past x < 0.
std::string checkFactors(const std::vector<float>& factors) {
  for (size_t i = 0; i < factors.size(); ++i)
    if (!(factors[i] >= 0) || factors[i] > kMaxPriceFactor)
      return "entry " + std::to_string(i) + " is " + std::to_string(factors[i]) +
             "; a price factor lies between 0 and " + std::to_string(kMaxPriceFactor);
  return {};
}

// Validator of the zombieUnlockLevel field, with the same empty-means-accepted result; 0 is
// allowed and means unlocked from the start, as the saved level is at least 1.
std::string checkUnlockLevels(const std::vector<int>& levels) {
  for (size_t i = 0; i < levels.size(); ++i)
    if (levels[i] < 0)
      return "entry " + std::to_string(i) + " is " + std::to_string(levels[i]) +
             "; an unlock level cannot be negative";
  return {};
}

}  // namespace

// Hidden entries are the state this component computes or changes while it runs, such as the price
// tables and the browsed kind. The two lists that feed prices and locks carry validators, which
// factor and unlockLevel rely on for sensible values.
void mainManage::describe(ClassBuilder<mainManage>& b) {
  b.field("coinText", &mainManage::coinText)
      .field("pieceTextAtk", &mainManage::pieceTextAtk)
      .field("pieceTextLife", &mainManage::pieceTextLife)
      .field("pieceTextSpeed", &mainManage::pieceTextSpeed)
      .field("succesText", &mainManage::succesText)
      .field("skillText", &mainManage::skillText)
      .field("skillStr", &mainManage::skillStr)
      .field("unlockText", &mainManage::unlockText)
      .hidden("pieceCountSpeed", &mainManage::pieceCountSpeed)
      .hidden("pieceCountLife", &mainManage::pieceCountLife)
      .hidden("pieceCountAtk", &mainManage::pieceCountAtk)
      .field("zombieXS", &mainManage::zombieXS,
             std::function<std::string(const std::vector<float>&)>(checkFactors))
      .field("lifeSlider", &mainManage::lifeSlider)
      .field("atkSlider", &mainManage::atkSlider)
      .field("speedSlider", &mainManage::speedSlider)
      .field("zombieObj", &mainManage::zombieObj)
      .field("propertyUI", &mainManage::propertyUI)
      .field("lockText", &mainManage::lockText)
      .field("noMoneyUI", &mainManage::noMoneyUI)
      .hidden("zombieNum", &mainManage::zombieNum)
      .hidden("coinCount", &mainManage::coinCount)
      .field("zombieUnlockLevel", &mainManage::zombieUnlockLevel,
             std::function<std::string(const std::vector<int>&)>(checkUnlockLevels))
      .field("createPoint", &mainManage::createPoint)
      .field("target", &mainManage::target)
      .hidden("level", &mainManage::level)
      .hidden("zombieTemp", &mainManage::zombieTemp)
      .hidden("zombieLifeLevel", &mainManage::zombieLifeLevel)
      .hidden("zombieAtkLevel", &mainManage::zombieAtkLevel)
      .hidden("speedLevel", &mainManage::speedLevel)
      .field("freeCoinCount", &mainManage::freeCoinCount)
      .field("freeCoinBtn", &mainManage::freeCoinBtn)
      .field("freeCoinText", &mainManage::freeCoinText)
      .op("countCheck", &mainManage::countCheck)
      .op("check", &mainManage::check)
      .op("checkSpeed", &mainManage::checkSpeed)
      .op("btnUpgradeSpeed", &mainManage::btnUpgradeSpeed)
      .op("btnUpgradeLife", &mainManage::btnUpgradeLife)
      .op("btnUpgradeAtk", &mainManage::btnUpgradeAtk)
      .op("btnPrevious", &mainManage::btnPrevious)
      .op("btnNext", &mainManage::btnNext)
      .op("btnPlay", &mainManage::btnPlay);
}

// ---- tables and lists ----------------------------------------------------------------------

void mainManage::countCheck() {
  // Refilled from scratch, so a repeated call gives the same tables.
  pieceCountSpeed.assign(kMaxLevel, 0);
  pieceCountLife.assign(kMaxLevel, 0);
  pieceCountAtk.assign(kMaxLevel, 0);
  // Index l is the level already owned: going from 0 to 1 costs 50 for speed and 10 for health or
  // attack, from 9 to 10 costs 500 and 100. Health and attack are base prices, multiplied later by
  // the kind's factor.
  for (int l = 0; l < kMaxLevel; ++l) {
    const auto i = static_cast<size_t>(l);
    pieceCountSpeed[i] = 50 * (l + 1);
    pieceCountLife[i] = 10 * (l + 1);
    pieceCountAtk[i] = 10 * (l + 1);
  }
}

// Only reports, once at menu start. Short lists stay short, and the fallbacks named in the
// messages are applied on each use by factor, unlockLevel and check.
void mainManage::checkLists() {
  Log& log = world().log();
  const std::string where = "mainManage on '" + object().path() + "': field ";
  const size_t n = zombieObj.size();
  if (n == 0) log.error(where + "zombieObj is empty; there is no kind to browse");
  if (skillStr.size() < n)
    log.error(where + "skillStr has " + std::to_string(skillStr.size()) + " entries for " +
              std::to_string(n) + " kinds; the others show no skill text");
  if (zombieXS.size() < n)
    log.error(where + "zombieXS has " + std::to_string(zombieXS.size()) + " entries for " +
              std::to_string(n) + " kinds; the others use the price factor 1");
  if (zombieUnlockLevel.size() < n)
    log.error(where + "zombieUnlockLevel has " + std::to_string(zombieUnlockLevel.size()) +
              " entries for " + std::to_string(n) + " kinds; the others are unlocked");
}

float mainManage::factor(int kind) const {
  return kind >= 0 && kind < static_cast<int>(zombieXS.size()) ? zombieXS[static_cast<size_t>(kind)]
                                                               : 1.0f;
}

// The fallback 0 lies below any level the menu loads, so a kind without an entry is never locked.
int mainManage::unlockLevel(int kind) const {
  return kind >= 0 && kind < static_cast<int>(zombieUnlockLevel.size())
             ? zombieUnlockLevel[static_cast<size_t>(kind)]
             : 0;
}

int mainManage::speedPrice() const {
  // Turns the -1 of a level with no successor into 0 for display.
  return std::max(0, tableEntry(pieceCountSpeed, speedLevel));
}

float mainManage::lifePrice() const {
  const int base = tableEntry(pieceCountLife, zombieLifeLevel);
  // At health level 2 with factor 1.25 this is 30 * 1.25 = 37.5, displayed as 37.
  return base < 0 ? 0.0f : static_cast<float>(base) * factor(zombieNum);
}

float mainManage::atkPrice() const {
  const int base = tableEntry(pieceCountAtk, zombieAtkLevel);
  return base < 0 ? 0.0f : static_cast<float>(base) * factor(zombieNum);
}

// ---- menu start and every frame ------------------------------------------------------------

void mainManage::onStart() {
  World& w = world();
  // Must precede check and checkSpeed below, which read prices from these tables.
  countCheck();
  checkLists();
  PreferenceStore* store = w.service<PreferenceStore>();
  if (store) {
    level = prefs::readLevelChecked(*store, w.log());
    if (store->getInt(prefs::kZombie0) == 0) store->setInt(prefs::kZombie0, 1);
    coinCount = balance(*store);
  } else {
    w.log().error("mainManage: no preference store; nothing is read or saved");
    // Without a store the menu still opens, as a fresh game would: level 1, no coins, all upgrades
    // at 0.
    level = 1;
    coinCount = 0;
  }
  setNumber(coinText, coinCount);
  check();
  checkSpeed();
}

void mainManage::onUpdate() {
  World& w = world();
  PreferenceStore* store = w.service<PreferenceStore>();
  // Returns quietly because onStart has already reported the missing store; an error here would
  // repeat every frame.
  if (!store) return;
  const Input& in = w.input();
  if (in.keyDown(Key::Delete)) {
    store->deleteAll();
  } else if (in.keyDown(Key::Insert)) {
    prefs::addStoredCoin(*store, kInsertCoins, w.log());
    coinCount = balance(*store);
    setNumber(coinText, coinCount);
  }
  // Follows host rewards.
  setNumber(coinText, balance(*store));
}

// The log growing during readCoin is the sign that the stored value was rejected. A stored -30,
// for instance, logs one line, reads as 0 and is overwritten with 0, so the next frame finds a
// valid balance.
int mainManage::balance(PreferenceStore& store) {
  Log& log = world().log();
  const size_t before = log.size();
  const int coins = prefs::readCoin(store, log);
  if (log.size() != before) store.setInt(prefs::kCoin, coins);
  return coins;
}

// ---- displays ------------------------------------------------------------------------------

void mainManage::rebuildPreview() {
  // Expects zombieNum to be a valid index, which check verifies before calling.
  World& w = world();
  if (SceneObject* old = zombieTemp.get()) w.destroy(*old);
  // Cleared before the template lookup, so a missing template leaves no preview rather than a
  // reference to the destroyed one.
  zombieTemp = {};
  SceneObject* proto = zombieObj[static_cast<size_t>(zombieNum)].get();
  if (!proto) {
    w.log().error("mainManage on '" + object().path() + "': zombieObj[" +
                  std::to_string(zombieNum) + "] is missing; no preview");
    return;
  }
  glm::vec3 at(0.0f);
  glm::quat facing = kUnrotated;
  if (SceneObject* p = createPoint.get()) {
    at = p->transform().position();
    facing = p->transform().rotation();
  } else {
    w.log().error("mainManage on '" + object().path() +
                  "': field createPoint is not set; the preview stands at the origin");
  }
  SceneObject& preview = w.instantiate(*proto, at, facing);
  zombieTemp = preview.ref();
  if (zombie* z = preview.getComponent<zombie>())
    z->target = target;
  else
    w.log().error("mainManage: kind template '" + proto->name() + "' has no zombie");
  // Needs zombieTemp assigned above, since dressPreview finds the zombie through it and is also
  // callable on its own.
  dressPreview();
  // A child of the preview: the effect goes when the preview is replaced.
  if (SceneObject* fx = w.loadTemplate(kBirthFx)) w.instantiate(*fx, at, kUnrotated, &preview);
}

void mainManage::dressPreview() {
  SceneObject* preview = zombieTemp.get();
  const auto& skins = Modules::matStyles;
  // Having no preview or no skin list leaves nothing to dress and is not an error; a chosen index
  // outside an existing list is reported below.
  if (!preview || !skins) return;
  const int chosen = Modules::styleSelected;
  if (chosen < 0 || chosen >= static_cast<int>(skins->size())) {
    world().log().error("mainManage: the chosen skin " + std::to_string(chosen) +
                        " is not one of " + std::to_string(skins->size()) +
                        " skins; the preview keeps its look");
    return;
  }
  zombie* z = preview->getComponent<zombie>();
  MeshRenderer* body = z ? z->body.get() : nullptr;
  if (body) body->material().copyPropertiesFrom((*skins)[static_cast<size_t>(chosen)]);
}

void mainManage::check() {
  World& w = world();
  // Keeps the indexing in rebuildPreview within zombieObj. An empty list returns without a message
  // here, as checkLists has already reported it.
  if (zombieNum < 0 || zombieNum >= kinds()) {
    if (kinds() > 0)
      w.log().error("mainManage: kind " + std::to_string(zombieNum) + " does not exist (" +
                    std::to_string(kinds()) + " kinds); nothing is shown");
    return;
  }
  const int k = zombieNum;
  rebuildPreview();
  setText(skillText,
          k < static_cast<int>(skillStr.size()) ? skillStr[static_cast<size_t>(k)] : std::string());
  PreferenceStore* store = w.service<PreferenceStore>();
  // Loaded before the prices below, because lifePrice and atkPrice look up the tables with these
  // fields.
  zombieLifeLevel = store ? prefs::readLifeLevel(*store, k, w.log()) : 0;
  zombieAtkLevel = store ? prefs::readAtkLevel(*store, k, w.log()) : 0;

  setSlider(lifeSlider, zombieLifeLevel);
  // The cast drops the fraction, which for a price of 0 or more equals the floor taken in
  // buyKindLevel, so the label shows what is charged.
  showPrice(pieceTextLife, zombieLifeLevel < kMaxLevel, static_cast<int>(lifePrice()));
  setSlider(atkSlider, zombieAtkLevel);
  showPrice(pieceTextAtk, zombieAtkLevel < kMaxLevel, static_cast<int>(atkPrice()));

  const int unlock = unlockLevel(k);
  // Reaching the unlock level is enough: with an unlock level of 5, saved level 4 is locked and 5
  // is not.
  const bool locked = level < unlock;
  setActive(propertyUI, !locked);
  setActive(lockText, locked);
  if (locked) setText(unlockText, "第" + std::to_string(unlock) + "关解锁该僵尸");
}

// Kept apart from check because speed belongs to the whole horde: browsing to another kind does
// not change it.
void mainManage::checkSpeed() {
  World& w = world();
  PreferenceStore* store = w.service<PreferenceStore>();
  speedLevel = store ? prefs::readSpeedLevel(*store, w.log()) : 0;
  setSlider(speedSlider, speedLevel);
  showPrice(pieceTextSpeed, speedLevel < kMaxLevel, speedPrice());
}

// ---- purchases -----------------------------------------------------------------------------

void mainManage::takeCoins(PreferenceStore& store, int price) {
  coinCount -= price;
  store.setInt(prefs::kCoin, coinCount);
  setNumber(coinText, coinCount);
}

void mainManage::charge(PreferenceStore& store, int price) {
  takeCoins(store, price);
  if (Text* t = succesText.get()) {
    t->text = kSuccess;
    // Shown anew, so that the notice's look on activation plays again.
    t->object().setActive(false);
    t->object().setActive(true);
  }
}

void mainManage::btnUpgradeSpeed() {
  World& w = world();
  PreferenceStore* store = w.service<PreferenceStore>();
  if (!store) {
    w.log().error("mainManage: no preference store; nothing can be bought");
    return;
  }
  // onUpdate refreshes the label but not coinCount, so the copy may lag behind rewards written to
  // the store.
  coinCount = balance(*store);
  // Uses tableEntry directly because speedPrice turns the "nothing to buy" -1 into 0, which would
  // pass as a free upgrade.
  const int price = tableEntry(pieceCountSpeed, speedLevel);
  if (price < 0) {
    w.log().error("mainManage: speed is at level " + std::to_string(speedLevel) +
                  "; there is no level to buy and nothing is charged");
    return;
  }
  // An exact balance is enough: 150 coins buy speed level 3 from level 2 and leave 0.
  if (coinCount < price) {
    setActive(noMoneyUI, true);
    if (UIData* app = UIData::_Instance)
      app->ShowAd();
    else
      w.log().error("mainManage: no UIData; no advertisement is requested");
    return;
  }
  charge(*store, price);
  speedLevel += 1;
  // Stored before checkSpeed, which reloads speedLevel from the store and would otherwise bring
  // back the old level.
  store->setInt(prefs::kSpeedLevel, speedLevel);
  checkSpeed();
}

// One path for both stats; `life` selects the level field, the price table, the price method and
// the save key, and these four must stay in step.
void mainManage::buyKindLevel(bool life) {
  World& w = world();
  PreferenceStore* store = w.service<PreferenceStore>();
  if (!store) {
    w.log().error("mainManage: no preference store; nothing can be bought");
    return;
  }
  if (zombieNum < 0 || zombieNum >= kinds()) {
    w.log().error("mainManage: kind " + std::to_string(zombieNum) +
                  " does not exist; nothing is bought");
    return;
  }
  coinCount = balance(*store);
  // A reference, so the increment after the charge reaches the member itself.
  int& current = life ? zombieLifeLevel : zombieAtkLevel;
  // Tests the table rather than the price, because a price of 0 can also come from a kind whose
  // factor is 0 and is then a valid purchase.
  if (tableEntry(life ? pieceCountLife : pieceCountAtk, current) < 0) {
    w.log().error(std::string("mainManage: ") + (life ? "health" : "attack") + " of kind " +
                  std::to_string(zombieNum) + " is at level " + std::to_string(current) +
                  "; there is no level to buy and nothing is charged");
    return;
  }
  const float price = life ? lifePrice() : atkPrice();
  if (static_cast<float>(coinCount) < price) {
    setActive(noMoneyUI, true);
    return;
  }
  charge(*store, static_cast<int>(std::floor(price)));
  current += 1;
  // Written before check, which reloads both levels of this kind from the store and rebuilds the
  // preview and prices from them.
  store->setInt(life ? prefs::zombieLifeLevelKey(zombieNum) : prefs::zombieAtkLevelKey(zombieNum),
                current);
  check();
}

// Goes through takeCoins instead of charge, so the success notice is not shown. `price` must not
// be negative, as it is subtracted unchanged. The caller hands over the goods only on true, when
// the coins are already gone from the store.
bool mainManage::spend(int price) {
  World& w = world();
  PreferenceStore* store = w.service<PreferenceStore>();
  if (!store) {
    w.log().error("mainManage: no preference store; nothing can be bought");
    return false;
  }
  coinCount = balance(*store);
  if (coinCount < price) {
    setActive(noMoneyUI, true);
    return false;
  }
  takeCoins(*store, price);
  return true;
}

void mainManage::btnUpgradeLife() {
  buyKindLevel(true);
}

void mainManage::btnUpgradeAtk() {
  buyKindLevel(false);
}

// ---- browsing and play ---------------------------------------------------------------------

void mainManage::btnPrevious() {
  // With no kinds the wrap below would set zombieNum to -1.
  if (kinds() == 0) return;
  zombieNum -= 1;
  // Wraps from the first kind to the last, 0 to 4 with five kinds, and also brings back an index
  // that lay outside the list.
  if (zombieNum < 0 || zombieNum >= kinds()) zombieNum = kinds() - 1;
  check();
}

void mainManage::btnNext() {
  if (kinds() == 0) return;
  zombieNum += 1;
  // Wraps from the last kind to the first, 4 to 0 with five kinds.
  if (zombieNum > kinds() - 1 || zombieNum < 0) zombieNum = 0;
  check();
}

void mainManage::btnPlay() {
  // Nothing needs saving first: each purchase has already written its balance and level to the
  // store.
  world().loadScene("game");
}

}  // namespace horde
