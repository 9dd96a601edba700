// The JNI host inside the app: the app services reach the Java test host at boot, and its
// answer to a rewarded video pays the coins on the next frame.
#include <gtest/gtest.h>

#include "app/game_app.h"
#include "engine/host/jni_host.h"
#include "game/platform/ui_data.h"
#include "tests/data/temp_assets.h"

namespace horde::test {
namespace {

TEST(JniHostApp, AWatchedVideoPaysThroughTheAppServices) {
#ifndef HORDE_TEST_JAVA_CLASSES
  GTEST_SKIP() << "the build found no javac, so there is no Java test host";
#else
  TempAssets assets({"boot"});
  assets.scene("boot", R"({"objects": [{"name": "UIData",
    "components": [{"type": "UIData", "DontDestroyObject": {"ref": "UIData"}}]}]})");
  UIData::resetStatics();
  JniHost* jni = nullptr;
  GameApp app(GameOptions{
      .memoryStore = true, .assets = assets.path(), .echoLog = false, .host = [&](World& w) {
        JniHostOptions o;
        o.classPath = {HORDE_TEST_JAVA_CLASSES};
        o.entryClass = "com.horde.test.TestActivity";
        auto h = makeJniHost(w, o);
        jni = h.get();
        return h;
      }});
  if (!jni->vmReady()) GTEST_SKIP() << "no Java VM could be started here";
  app.boot();
  EXPECT_TRUE(app.world().log().hasLine("jni init finish"));
  UIData::_Instance->ShowVideoAD("1");  // the Java test host answers MainAddCoinJava
  EXPECT_EQ(app.store().getInt("coin"), 0);
  app.frame();
  EXPECT_EQ(app.store().getInt("coin"), 50);
  app.frame();
  EXPECT_EQ(app.store().getInt("coin"), 50);
  UIData::resetStatics();
#endif
}

}  // namespace
}  // namespace horde::test
