#pragma once
// A sound clip: its resource path ("sounds/zombie/bite") and length. Headless runs need nothing
// more. A clip is either a PCM .wav file (the length comes from its header) or, until the
// synthesiser has made the sound, a metadata file <path>.json: {"length": 0.6} (seconds, > 0).
// One path may not have both.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "engine/data/resource_path.h"

namespace horde {

struct AudioClip {
  std::string path;            // resource path, starting with "sounds/"
  std::string name;            // last segment of the path
  double length = 0;           // seconds
  int sampleRate = 0;          // 0 for a metadata-only clip
  int channels = 0;            // 0 for a metadata-only clip
  std::filesystem::path file;  // the .wav, or empty for a metadata-only clip
};

// Reads the clip at a resource path under `root`. Throws LoadError naming the file and field.
AudioClip loadAudioClip(const AssetRoot& root, std::string_view path);
// The header of a RIFF/WAVE file; `label` names it in errors. Throws LoadError.
AudioClip readWavHeader(std::istream& in, const std::string& label, std::string_view path);
// A metadata file's text. Throws LoadError.
AudioClip parseClipMetadata(const std::string& text, const std::string& label,
                            std::string_view path);

}  // namespace horde
