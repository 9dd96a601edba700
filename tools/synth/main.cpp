// horde_synth: writes the game's sound clips as .wav files.
//   horde_synth SOUNDS_DIR            the built-in clips
//   horde_synth SOUNDS_DIR --metadata also a sound for every <name>.json length file there
//                                     (its recipe from its name), which the .wav replaces
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/synth/synth.h"

using namespace horde::synth;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "--metadata")) {
    std::fprintf(stderr, "usage: horde_synth SOUNDS_DIR [--metadata]\n");
    // A wrong command line exits with 2, so a script can tell it from 1, which means that some
    // clip failed.
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  int written = 0, failed = 0;
  auto make = [&](const fs::path& file, Recipe r, double seconds, uint32_t seed) {
    if (writeWav(file, synthesize(r, seconds, seed))) {
      ++written;
      std::printf("%s: %s, %.2f s\n", file.string().c_str(), recipeName(r), seconds);
    } else {
      ++failed;
      std::fprintf(stderr, "horde_synth: cannot write %s\n", file.string().c_str());
    }
  };
  // The built-in clips go first and remove their .json files, so the metadata scan below does not
  // find them and replace their own recipe and length.
  for (const ClipSpec& c : builtinClips()) {
    const fs::path wav = dir / (c.name + ".wav");
    fs::remove(dir / (c.name + ".json"), ec);  // one path is a .wav or a .json, never both
    make(wav, c.recipe, c.seconds, c.seed);
  }
  if (argc == 3) {
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
      if (!e.is_regular_file() || e.path().extension() != ".json") continue;
      const fs::path json = e.path();
      // The name keeps its folders: SOUNDS_DIR/zombie/a.json becomes "zombie/a", so a folder's
      // name can pick the recipe too.
      const std::string name = fs::relative(json, dir).replace_extension().generic_string();
      std::ifstream in(json);
      std::stringstream text;
      text << in.rdbuf();
      double length = 0;
      try {
        // Broken JSON, a missing "length" and a length that is not a number all throw, and the one
        // handler below counts each as a failure.
        length = nlohmann::json::parse(text.str()).at("length").get<double>();
      } catch (const std::exception& ex) {
        std::fprintf(stderr, "horde_synth: %s: length: %s\n", json.string().c_str(), ex.what());
        ++failed;
        continue;
      }
      const auto recipe = recipeFor(name);
      // Lengths above 0 and up to 30 seconds pass. A file skipped here stays in place and does not
      // count as failed.
      if (!recipe || !(length > 0 && length <= 30)) {
        std::fprintf(stderr, "horde_synth: %s: no recipe for this name (or a bad length); kept\n",
                     json.string().c_str());
        continue;
      }
      uint32_t seed = 0;
      // Hashes the name, wrapping at 32 bits, so a clip sounds the same on every run: "ab" gives
      // 97 * 31 + 98 = 3105.
      for (char ch : name) seed = seed * 31 + static_cast<unsigned char>(ch);
      fs::path wav = json;
      wav.replace_extension(".wav");
      make(wav, *recipe, length, seed);
      fs::remove(json, ec);
    }
  }
  std::printf("horde_synth: %d clips written, %d failed\n", written, failed);
  return failed ? 1 : 0;
}
