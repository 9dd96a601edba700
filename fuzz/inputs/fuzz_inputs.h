#pragma once
// The fuzzed entry points, one per kind of outside input. Each takes any bytes, feeds them to
// the real code and checks what that code promises; a broken promise goes to fuzz::fail. The
// libFuzzer targets (fuzz/fuzz_main.cpp) and the corpus replay test both call these.
#include <cstddef>
#include <cstdint>
#include <span>

namespace horde::fuzz {

// A scene file plus template files, sections split by a line "===": the first section is the
// scene, section k (k >= 1) the template "fz/k". Built into a world of the whole game.
int feedSceneFiles(const uint8_t* data, size_t size);
// An animation controller file.
int feedAnimController(const uint8_t* data, size_t size);
// A rich text (UI and 3D text markup).
int feedRichText(const uint8_t* data, size_t size);
// Driver lines, one command per line, to one booted game kept for the whole process.
int feedDriverLines(const uint8_t* data, size_t size);
// Host callbacks, one per line "object<TAB>operation<TAB>argument"; an empty line runs a frame.
int feedHostCallbacks(const uint8_t* data, size_t size);
// The stored day history: a culture, a date and the stored "AllDay" value.
int feedDayHistory(const uint8_t* data, size_t size);
// The stored unlocked-skins list "StyleUnlocked".
int feedStyleUnlocked(const uint8_t* data, size_t size);

struct Target {
  const char* name;  // also the folder of its corpus under fuzz/corpus
  int (*feed)(const uint8_t* data, size_t size);
};
std::span<const Target> targets();

}  // namespace horde::fuzz
