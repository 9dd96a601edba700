// `horde --screenshot` under a virtual X display with software GL: the picture of a small
// scene shows the sky, a lit horde in the player's colour, a UI panel and Chinese text; the
// shipped match scene renders too. Skipped only where no X server can be started.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "engine/render/gl/texture_gen.h"

extern char** environ;

namespace horde {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const fs::path& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    bool replaced = false;
    for (const std::string& x : extraEnv)
      replaced = replaced || s.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!replaced) env.push_back(s);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  e.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Waits for the child; its exit code, or -1 when it had to be killed after `limit`.
int waitFor(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string readFile(const fs::path& f) {
  std::ifstream in(f);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A virtual X display of our own, for the whole suite. Xvfb picks a free display number
// itself and tells it through a pipe, so test processes running side by side never collide.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    log_ = fs::temp_directory_path() / ("horde_xvfb_" + std::to_string(getpid()) + ".log");
    int fds[2];
    if (pipe(fds) != 0) {
      problem_ = "no pipe for Xvfb";
      return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Close the read end first: it may itself be descriptor 3.
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
    std::vector<std::string> args{"Xvfb", "-displayfd",  "3",         "-screen",
                                  "0",    "1280x720x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      problem_ = "Xvfb could not be started (is the xvfb package installed?)";
      return;
    }
    // The display number arrives as a line once the server is ready.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) {
      problem_ = "Xvfb did not start: " + readFile(log_);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return;
    }
    display_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove(log_, ec);
  }
  const std::string& display() const { return display_; }
  const std::string& problem() const { return problem_; }

 private:
  pid_t pid_ = -1;
  std::string display_, problem_;
  fs::path log_;
};

class ScreenshotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = new VirtualDisplay(); }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (display_->display().empty()) GTEST_SKIP() << display_->problem();
    dir_ = fs::temp_directory_path() /
           ("horde_shot_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(dir_, ec);
  }
  // Runs the game for a screenshot; the picture, or a failure with the game's output.
  ImageRgba shoot(const std::vector<std::string>& args) {
    std::vector<std::string> argv{HORDE_EXECUTABLE, "--screenshot", (dir_ / "shot.png").string(),
                                  "--data-dir", (dir_ / "data").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path log = dir_ / "horde.log";
    // In sanitizer builds the child keeps its memory checks, but not the leak check at exit:
    // the GL driver and D-Bus keep allocations to the end (our own code's memory is checked
    // in-process by render_gl_tests).
    const pid_t pid =
        spawn(argv,
              {"DISPLAY=" + display_->display(), "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy",
               "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
              log);
    EXPECT_GT(pid, 0);
    ImageRgba img;
    if (pid <= 0) return img;
    const int code = waitFor(pid, 240s);
    EXPECT_EQ(code, 0) << readFile(log);
    std::string why;
    EXPECT_TRUE(code != 0 || loadPng((dir_ / "shot.png").string(), img, &why)) << why;
    return img;
  }
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir_ / "assets" / rel).parent_path());
    std::ofstream(dir_ / "assets" / rel) << text;
  }

  static inline VirtualDisplay* display_ = nullptr;
  fs::path dir_;
};

size_t distinctColours(const ImageRgba& img) {
  std::set<uint32_t> seen;
  for (size_t i = 0; i + 3 < img.pixels.size(); i += 4)
    seen.insert(uint32_t(img.pixels[i]) << 16 | uint32_t(img.pixels[i + 1]) << 8 |
                img.pixels[i + 2]);
  return seen.size();
}

// Pixels inside a rect that pass a test.
template <class F>
int count(const ImageRgba& img, int x0, int y0, int x1, int y1, F f) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = img.at(x, y);
      n += f(p[0], p[1], p[2]) ? 1 : 0;
    }
  return n;
}

TEST_F(ScreenshotTest, SmallSceneShowsSkyHordePanelAndText) {
  write("scenes/build.json", R"(["shot"])");
  write("materials/playerSkin.json",
        R"({"shader": "standard", "textures": {"mainTexture": "textures/skins/player"}})");
  std::string zombies;
  for (int i = 0; i < 5; ++i)
    zombies += R"({"name": "z)" + std::to_string(i) + R"(", "position": [)" +
               std::to_string(-3 + 1.5 * i) +
               R"(, 0, 0], "rotation": [0, 180, 0], "components": [{"type": "MeshRenderer",
                 "mesh": "meshes/zombie)" +
               std::to_string(i) + R"(", "material": "playerSkin"}]},)";
  write("scenes/shot.json", R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 2.5, -7], "rotation": [12, 0, 0],
     "components": [{"type": "Camera", "fieldOfView": 50}]},
    {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
    {"name": "Ground", "scale": [4, 1, 4], "components": [{"type": "MeshRenderer", "mesh": "plane"}]},
    )" + zombies + R"(
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Panel", "components": [
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
         "anchoredPosition": [20, -20], "sizeDelta": [200, 100]},
        {"type": "Image", "color": [1, 0, 0, 1]}]},
      {"name": "Title", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
         "anchoredPosition": [0, 20], "sizeDelta": [600, 80]},
        {"type": "Text", "text": "僵尸大军 <color=#FFFF00FF>Horde</color>", "fontSize": 48,
         "alignment": "middleCenter"}]}
    ]}
  ]})");
  const ImageRgba img = shoot({"--assets", (dir_ / "assets").string(), "--frames", "3"});
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 720);
  EXPECT_GT(distinctColours(img), 200u) << "a lit, shaded scene, not a blank picture";
  // Sky at the top: bluish.
  const uint8_t* sky = img.at(640, 170);
  EXPECT_GT(sky[2], sky[0] + 20);
  // The red panel where the layout puts it.
  EXPECT_EQ(
      count(img, 30, 30, 210, 110, [](int r, int g, int b) { return r > 240 && g < 20 && b < 20; }),
      180 * 80);
  // The horde in the player's lime green, in the middle of the picture.
  const int lime = count(img, 200, 200, 1080, 600,
                         [](int r, int g, int b) { return g > 90 && g > r * 1.3 && g > b * 1.8; });
  EXPECT_GT(lime, 2000);
  // The title: white glyphs and a yellow word in the text's rect.
  EXPECT_GT(count(img, 340, 620, 940, 700,
                  [](int r, int g, int b) { return r > 230 && g > 230 && b > 230; }),
            300);
  EXPECT_GT(count(img, 340, 620, 940, 700,
                  [](int r, int g, int b) { return r > 230 && g > 230 && b < 60; }),
            100);
}

TEST_F(ScreenshotTest, ShippedMatchSceneRenders) {
  const ImageRgba img = shoot({"--scene", "game", "--frames", "20", "--screen", "960x540"});
  ASSERT_EQ(img.width, 960);
  ASSERT_EQ(img.height, 540);
  EXPECT_GT(distinctColours(img), 100u);
}

TEST_F(ScreenshotTest, BadFlagsAreRefused) {
  const fs::path log = dir_ / "flags.log";
  const pid_t pid = spawn({HORDE_EXECUTABLE, "--frames", "0", "--screenshot", "x.png"}, {}, log);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(waitFor(pid, 30s), 2);
  EXPECT_NE(readFile(log).find("--frames"), std::string::npos);
}

}  // namespace
}  // namespace horde
