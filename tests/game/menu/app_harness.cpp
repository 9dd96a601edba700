/*
 * Runs the whole game inside a test and drives it through the Driver's command lines: each helper
 * builds a JSON command, hands it over as text and parses the JSON reply. Most helpers go through
 * ok, which fails the test when a command is refused, while refused and tryLoad are for commands
 * that may or must fail. The log counters skip the Driver and read the world's log directly. start
 * must run before the other helpers, since it creates the app and the driver they use. UIData and
 * Modules keep static state outside the app, so it is reset around each run.
 */
#include "tests/game/menu/app_harness.h"

#include "game/menu/modules.h"
#include "game/platform/ui_data.h"

namespace horde::test {

AppTest::AppTest() {
  UIData::resetStatics();
  Modules::resetStatics();
}

AppTest::~AppTest() {
  // The driver was built on a reference to the app, so it has to go first. The statics are reset
  // last, after the app's own teardown has finished with them.
  driver.reset();
  app.reset();
  UIData::resetStatics();
  Modules::resetStatics();
}

void AppTest::start(const std::filesystem::path& assets, const std::filesystem::path& dataDir) {
  // Ends a previous run in the same order as the destructor, so start can be called several times
  // in one test.
  driver.reset();
  app.reset();
  // A new run: the statics that last a run start over too.
  UIData::resetStatics();
  Modules::resetStatics();
  // An empty data directory selects the in-memory store, and nothing is kept for the next run. A
  // test that passes a directory can start again on the same saved data. Date and locale are
  // fixed, so results don't depend on the machine or the day.
  app = std::make_unique<GameApp>(GameOptions{.dataDir = dataDir,
                                              .memoryStore = dataDir.empty(),
                                              .assets = assets,
                                              .today = CivilDate{2026, 3, 1},
                                              .locale = "en_US",
                                              .echoLog = false});
  app->boot();
  driver = std::make_unique<Driver>(*app);
}

void AppTest::startInMenu() {
  start();
  load("main");
}

json AppTest::ok(const json& cmd) {
  const json a = json::parse(driver->handleLine(cmd.dump()));
  // A reply without an "ok" field counts as a refusal. The check doesn't stop the test, so the
  // reply is returned either way and callers may index into it.
  EXPECT_TRUE(a.value("ok", false)) << cmd.dump() << " -> " << a.dump();
  return a;
}

std::string AppTest::refused(const json& cmd) {
  const json a = json::parse(driver->handleLine(cmd.dump()));
  // Here a missing "ok" counts as accepted, so an incomplete reply fails this helper too.
  EXPECT_FALSE(a.value("ok", true)) << cmd.dump() << " was accepted";
  return a.value("error", "");
}

bool AppTest::tryLoad(const std::string& scene, std::string& error) {
  // Makes no expectation itself: the caller decides whether the load should work. On success the
  // error text is set to empty.
  const json a = json::parse(driver->handleLine(json{{"cmd", "load"}, {"scene", scene}}.dump()));
  error = a.value("error", "");
  return a.value("ok", false);
}

bool AppTest::clickable(const std::string& path) {
  // Asks for the current screen, so a button that exists but is hidden is not found.
  const json screen = ok({{"cmd", "screen"}});
  for (const json& b : screen["buttons"])
    if (b["path"] == path) return true;
  return false;
}

bool AppTest::exists(const std::string& path) {
  // Inactive objects are included, so this tells a hidden object from a missing one.
  return !ok({{"cmd", "find"}, {"path", path}, {"inactive", true}})["objects"].empty();
}

bool AppTest::active(const std::string& path) {
  const json objects = ok({{"cmd", "find"}, {"path", path}, {"inactive", true}})["objects"];
  EXPECT_FALSE(objects.empty()) << "no object " << path;
  // A wrong path fails the test above and gives false here, without indexing into an empty list.
  // If several objects share the path, the first one is used.
  return !objects.empty() && objects[0]["active"].get<bool>();
}

json AppTest::get(const std::string& path, const std::string& component, const std::string& field) {
  return ok({{"cmd", "get"},
             {"path", path},
             {"inactive", true},
             {"component", component},
             {"field", field}})["value"];
}

void AppTest::set(const std::string& path, const std::string& component, const std::string& field,
                  const json& value) {
  ok({{"cmd", "set"},
      {"path", path},
      {"inactive", true},
      {"component", component},
      {"field", field},
      {"value", value}});
}

void AppTest::call(const std::string& path, const std::string& component, const std::string& method,
                   const json& args) {
  ok({{"cmd", "call"},
      {"path", path},
      {"inactive", true},
      {"component", component},
      {"method", method},
      {"args", args}});
}

size_t AppTest::countTagged(const std::string& tag) {
  // Unlike the lookups by path, this doesn't ask for inactive objects.
  return ok({{"cmd", "find"}, {"tag", tag}})["objects"].size();
}

int AppTest::pref(const std::string& key) {
  const json prefs = ok({{"cmd", "prefs"}})["prefs"];
  // An absent key and a value stored as something other than an int both read 0. Use hasPref where
  // a stored 0 must be told from no entry.
  if (!prefs.contains(key) || !prefs[key].contains("int")) return 0;
  return prefs[key]["int"].get<int>();
}

bool AppTest::hasPref(const std::string& key) {
  return ok({{"cmd", "prefs"}})["prefs"].contains(key);
}

void AppTest::setPref(const std::string& key, int value) {
  ok({{"cmd", "prefs.set"}, {"key", key}, {"int", value}});
}

void AppTest::setPrefText(const std::string& key, const std::string& value) {
  ok({{"cmd", "prefs.set"}, {"key", key}, {"text", value}});
}

std::vector<std::vector<std::string>> AppTest::calls(const std::string& method) {
  std::vector<std::vector<std::string>> out;
  const json all = ok({{"cmd", "host.calls"}});
  // Keeps the reported order of the calls. Each entry is one call's argument list, so a call
  // without arguments is an empty list and still counts.
  for (const json& c : all["calls"])
    if (c["method"] == method) out.push_back(c["args"].get<std::vector<std::string>>());
  return out;
}

void AppTest::hostSends(const std::string& method, const std::string& arg) {
  ok({{"cmd", "host.send"}, {"method", method}, {"arg", arg}});
}

int AppTest::infoCount(std::string_view text) const {
  int n = 0;
  for (const LogLine& l : app->world().log().lines())
    if (l.level == LogLevel::Info && l.text == text) ++n;
  return n;
}

int AppTest::errorCount(std::string_view needle) const {
  int n = 0;
  for (const LogLine& l : app->world().log().lines())
    if (l.level == LogLevel::Error && l.text.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace horde::test
