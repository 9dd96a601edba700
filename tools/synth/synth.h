#pragma once
// The game's sound synthesiser: every clip is made from oscillators, filtered noise and
// envelopes, the same on every run (seeded), and written as 16-bit mono PCM WAV.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horde::synth {

inline constexpr int kSampleRate = 44100;

enum class Recipe {
  Groan,
  Bite,
  Hit,
  Shot,
  Coin,
  Click,
  Win,
  Lose,
  Heal,
  Berserk,
  Area,
  Scream,
  Die
};

struct ClipSpec {
  std::string name;  // file name without .wav, relative to the sounds folder
  Recipe recipe;
  double seconds;
  uint32_t seed;
};

// The clips the game ships.
std::vector<ClipSpec> builtinClips();
// The recipe a clip name suggests by its words ("zombie/bite_02" -> Bite), or nothing.
std::optional<Recipe> recipeFor(std::string_view name);
const char* recipeName(Recipe r);
// Samples in -1..1, faded in and out so the clip never clicks.
std::vector<float> synthesize(Recipe recipe, double seconds, uint32_t seed);
// Writes 16-bit mono PCM; false on failure.
bool writeWav(const std::filesystem::path& file, const std::vector<float>& samples);

}  // namespace horde::synth
