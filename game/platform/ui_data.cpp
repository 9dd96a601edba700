/*
 * Relays ad, video and quit requests to the host activity and turns the host's answers into coins
 * or a match start. Outgoing calls pass through callHost, which needs the handle that
 * AndroidSingle stores in s_jo. ShowVideoAD adds to a count per offer in outstanding_, and a
 * reward callback goes ahead only if takeRequest can take one off that count. An accepted callback
 * then tells the registered notice, if there is one. onCreated decides first whether the instance
 * is a duplicate, because _Instance and isExist must keep describing the surviving one.
 */
#include "game/platform/ui_data.h"

#include <charconv>

#include "engine/locale/calendar.h"
#include "engine/store/preference_store.h"
#include "game/match/pref_keys.h"
#include "game/match/saved_progress.h"

namespace horde {

UIData* UIData::_Instance = nullptr;
bool UIData::isExist = false;
std::optional<HostObject> UIData::s_jo;

namespace {
constexpr int kRewardCoins = 50;
constexpr int kDebugCoins = 100;
constexpr const char* kCallingHost = "开始调用安卓";

// The enum value is the index into outstanding_ and notices_, which have three elements, so an
// offer must convert to 0, 1 or 2.
size_t slot(RewardOffer offer) {
  return static_cast<size_t>(offer);
}

// The offer a rewarded-video id asks for, if it is one of the three.
std::optional<RewardOffer> offerOf(std::string_view id) {
  if (id == "1") return RewardOffer::MenuCoins;
  if (id == "2") return RewardOffer::MatchCoins;
  if (id == "3") return RewardOffer::ExtraZombies;
  return std::nullopt;
}

// Whether `day` is one whole entry of the history "/day1/day2/...".
bool historyHas(std::string_view history, std::string_view day) {
  // Each slash starts a candidate entry. In "/d12/d3", "d1" is a prefix of the first entry but is
  // followed by "2", so it does not match, while "d3" runs to the end of the text and does.
  for (size_t pos = history.find('/'); pos != std::string_view::npos;
       pos = history.find('/', pos + 1)) {
    const std::string_view rest = history.substr(pos + 1);
    // The size test comes before the index: when the day ends the history there is no following
    // character to read.
    if (rest.starts_with(day) && (rest.size() == day.size() || rest[day.size()] == '/'))
      return true;
  }
  return false;
}
}  // namespace

void UIData::describe(ClassBuilder<UIData>& b) {
  b.field("DontDestroyObject", &UIData::DontDestroyObject)
      .hidden("JiangShiNum", &UIData::JiangShiNum)
      .hidden("Switch", &UIData::Switch)
      .op("ShowAd", &UIData::ShowAd)
      .op("ShowAdA8", &UIData::ShowAdA8)
      .op("ShowVideoAD", &UIData::ShowVideoAD)
      .op("ShowAdMain", &UIData::ShowAdMain)
      .op("ShowAdGame", &UIData::ShowAdGame)
      .op("KelvoStar", &UIData::KelvoStar)
      .op("QuitGame", &UIData::QuitGame)
      .op("AddCoin", &UIData::AddCoin)
      .op("AndroidSingle", &UIData::AndroidSingle)
      .op("MainAddCoinJava", &UIData::MainAddCoinJava)
      .op("GameAddCoinJava", &UIData::GameAddCoinJava)
      .op("SucceedLoadgame", &UIData::SucceedLoadgame)
      .op("DefeatedLoadgame", &UIData::DefeatedLoadgame)
      .op("SwitchPay", &UIData::SwitchPay);
}

std::span<const std::string_view> UIData::hostCallbacks() {
  // Static storage keeps the array alive after the return; the span only points at it.
  static constexpr std::string_view kCallbacks[] = {
      "MainAddCoinJava", "GameAddCoinJava", "SucceedLoadgame", "DefeatedLoadgame", "SwitchPay"};
  return kCallbacks;
}

// With isExist cleared, the next instance created becomes the kept one, and with s_jo empty its
// AndroidSingle asks the host again.
void UIData::resetStatics() {
  _Instance = nullptr;
  isExist = false;
  s_jo.reset();
}

// ---- creation and lifetime -----------------------------------------------------------------

void UIData::onCreated() {
  World& w = world();
  // A duplicate (its scene loaded again) goes away; the kept instance stays the one reached.
  const bool duplicate = isExist;
  if (!duplicate) _Instance = this;
  JiangShiNum = 2;
  // The call matters beyond the log line: it also writes today into the history. A duplicate runs
  // it too, but finds the day already stored.
  if (isNewDay(w)) w.log().info("新的一天");
  SceneObject* keep = DontDestroyObject.get();
  if (!keep) {
    w.log().error("UIData on '" + object().path() +
                  "': field DontDestroyObject is not set; using its own object");
    keep = &object();
  }
  if (duplicate) {
    w.destroy(*keep);
    w.log().info("删除了不销毁物体");
  } else {
    w.keepAcrossScenes(*keep);
    w.log().info("销毁这个物体");
    isExist = true;
    // Marks the instance whose destruction may clear isExist. A duplicate leaves this false, so
    // its removal does not make the next instance look like the first.
    kept_ = true;
  }
  AndroidSingle();
  w.log().info("awake");
  Switch = 1;
}

void UIData::onDestroyed() {
  if (_Instance == this) _Instance = nullptr;
  if (kept_) isExist = false;
}

void UIData::onUpdate() {
  const Input& in = world().input();
  if (in.keyDown(Key::Escape)) QuitGame();
  if (in.keyDown(Key::A)) AddCoin(kDebugCoins);
}

// ---- day history ---------------------------------------------------------------------------

bool UIData::isNewDay(World& world) {
  PreferenceStore* store = world.service<PreferenceStore>();
  Calendar* calendar = world.service<Calendar>();
  if (!store || !calendar) {
    world.log().error("UIData: no preference store or calendar; the day history is not kept");
    // Returns false with nothing written, so the caller does not announce a new day it could not
    // record.
    return false;
  }
  // The second read below uses another default. Getting that default back although the key exists
  // shows that the stored value is not readable as a string.
  const std::string history = store->getString(prefs::kAllDay, "");
  // A number under the key (a broken or tampered save) reads as no history; say so.
  if (history.empty() && store->hasKey(prefs::kAllDay) &&
      store->getString(prefs::kAllDay, "a") == "a")
    world.log().error(
        "UIData: saved \"AllDay\" holds a number instead of the day history; "
        "starting the history again");
  const std::string today = calendar->todayLongDate();
  if (historyHas(history, today)) return false;
  // The slash goes in front of each entry, the first included, because historyHas looks for
  // entries only after a slash: "/d1" becomes "/d1/d2".
  store->setString(prefs::kAllDay, history + "/" + today);
  return true;
}

// ---- host calls ----------------------------------------------------------------------------

void UIData::AndroidSingle() {
  // The handle is static and outlives scenes, so later calls return here. After a failure s_jo is
  // still empty and the next call tries again.
  if (s_jo) return;
  HostBridge* host = world().service<HostBridge>();
  if (host) s_jo = host->currentActivity();
  if (s_jo)
    world().log().info("jni init finish");
  else
    world().log().error("get static object fail***");
}

void UIData::callHost(std::string_view method, std::span<const std::string> args,
                      std::string_view after, bool announce) {
  World& w = world();
  if (announce) w.log().info(kCallingHost);
  HostBridge* host = w.service<HostBridge>();
  // Both are needed: the bridge belongs to the current world, while s_jo is static and is obtained
  // separately. A skipped call logs the error in place of `after`, and the caller gets no result
  // to tell the two apart.
  if (!host || !s_jo) {
    w.log().error("UIData: host call " + std::string(method) + " skipped: no host activity");
    return;
  }
  host->callStatic(*s_jo, method, args);
  w.log().info(after);
}

void UIData::ShowAd() {
  callHost("TableScreenAd", {}, "显示广告0");
}

void UIData::ShowAdA8() {
  callHost("TableScreenAdA", {}, "显示广告0");
}

void UIData::ShowVideoAD(std::string id) {
  // Counted before the call, so an answer delivered while the host call is still running finds its
  // request. Id "3" adds one for ExtraZombies; an id such as "7" still goes to the host but adds
  // nothing, so no reward can be claimed for it.
  if (auto offer = offerOf(id)) outstanding_[slot(*offer)] += 1;
  const std::string args[] = {id};
  callHost("ShowVideoAD", args, "显示视频广告" + id);
}

void UIData::ShowAdMain() {
  // A named array, since callHost takes a span that does not own its strings; they must live until
  // the call returns.
  const std::string args[] = {"1"};
  callHost("TableScreenAd", args, "显示广告Main");
}

void UIData::ShowAdGame() {
  const std::string args[] = {"2"};
  callHost("TableScreenAd", args, "显示广告2");
}

void UIData::KelvoStar() {
  callHost("JavaStar", {}, "==========+++++++++==JavaStar", false);
  // Set whether or not the host was reached, as callHost reports no result.
  Switch = 1;
}

void UIData::QuitGame() {
  callHost("QuitGame", {}, "退出游戏");
}

void UIData::AddCoin(int num) {
  World& w = world();
  if (PreferenceStore* store = w.service<PreferenceStore>())
    prefs::addStoredCoin(*store, num, w.log());
  else
    w.log().error("UIData: no preference store; " + std::to_string(num) + " coins are lost");
}

// ---- host callbacks ------------------------------------------------------------------------

int UIData::outstandingVideos(RewardOffer offer) const {
  return outstanding_[slot(offer)];
}

void UIData::cancelVideoRequests(RewardOffer offer) {
  // Clears the whole count, not one request: after two requests, both later answers are refused.
  outstanding_[slot(offer)] = 0;
}

void UIData::setRewardNotice(RewardOffer offer, RewardNotice* n) {
  // The pointer is not owned and a later registration replaces it. A listener must unregister
  // before it is destroyed, or the next answer calls a dead object.
  notices_[slot(offer)] = n;
}

RewardNotice* UIData::notice(RewardOffer offer) const {
  return notices_[slot(offer)];
}

bool UIData::takeRequest(RewardOffer offer, std::string_view callback) {
  int& n = outstanding_[slot(offer)];
  // The count never drops below zero. Two menu requests followed by three callbacks pay 50 coins
  // twice, and the third callback only logs the error.
  if (n > 0) {
    n -= 1;
    return true;
  }
  world().log().error("UIData: " + std::string(callback) +
                      " without an outstanding ShowVideoAD request; nothing is paid");
  return false;
}

void UIData::MainAddCoinJava() {
  if (!takeRequest(RewardOffer::MenuCoins, "MainAddCoinJava")) return;
  AddCoin(kRewardCoins);
  // Comes after the payment, so a listener that reads the stored coins sees the new total.
  if (RewardNotice* n = notice(RewardOffer::MenuCoins)) n->hostAnswered();
}

void UIData::GameAddCoinJava() {
  if (!takeRequest(RewardOffer::MatchCoins, "GameAddCoinJava")) return;
  AddCoin(kRewardCoins);
  if (RewardNotice* n = notice(RewardOffer::MatchCoins)) n->hostAnswered();
}

void UIData::SucceedLoadgame() {
  if (!takeRequest(RewardOffer::ExtraZombies, "SucceedLoadgame")) return;
  if (RewardNotice* n = notice(RewardOffer::ExtraZombies)) n->hostAnswered();
  // Set before the load, so the larger horde is in place when the match scene starts.
  JiangShiNum = 4;
  world().loadScene("game");
}

void UIData::DefeatedLoadgame() {
  // Draws on the same count as SucceedLoadgame, so one request can end in 4 zombies or in 2, but
  // not in both.
  if (!takeRequest(RewardOffer::ExtraZombies, "DefeatedLoadgame")) return;
  // The offer's decline path: hide the panel, the normal starting size, then the match.
  if (RewardNotice* n = notice(RewardOffer::ExtraZombies)) n->hostAnswered();
  JiangShiNum = 2;
  world().loadScene("game");
}

void UIData::SwitchPay(std::string b) {
  int value = 0;
  const char* end = b.data() + b.size();
  const auto r = std::from_chars(b.data(), end, value);
  // from_chars skips no spaces and takes no plus sign. "12x" stops before the end, and a number
  // too large for int sets an error code, so both are refused; "-3" passes.
  if (b.empty() || r.ec != std::errc() || r.ptr != end) {
    world().log().error("UIData: SwitchPay \"" + b + "\" is not a whole decimal integer; ignored");
    return;
  }
  Switch = value;
  world().log().info("==========+++++++++==call set ad switchKelvo" + b);
  Switch = 1;
}

}  // namespace horde
