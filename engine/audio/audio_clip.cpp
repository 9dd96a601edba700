/*
 * Turns a resource path into an AudioClip without decoding any samples. loadAudioClip picks
 * between a .wav and a .json under that path, then hands the opened stream to readWavHeader or the
 * whole text to parseClipMetadata. Both fill in path, name and length; only the wav route adds
 * sample rate, channels and file. Problems found on the way end in a LoadError, so a returned clip
 * has a length above 0.
 */
#include "engine/audio/audio_clip.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/data/load_error.h"

namespace horde {

namespace {

constexpr std::string_view kFolder = "sounds/";

// Without a slash the whole path is the name; "sounds/zombie/bite" gives "bite".
std::string lastSegment(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Assembled byte by byte, so the result does not depend on the host's byte order.
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The error_code overload does not throw on a failed lookup, which then counts as no file.
bool isFile(const std::filesystem::path& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}

}  // namespace

AudioClip readWavHeader(std::istream& in, const std::string& label, std::string_view path) {
  // Throws on every call, so the code after a fail() is not reached even though it returns void.
  auto fail = [&](const std::string& field, const std::string& what) -> void {
    throw LoadError(label + ": " + field + ": " + what);
  };
  std::array<unsigned char, 12> riff{};
  if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size()))
    fail("header", "too short for a RIFF/WAVE file");
  if (std::string_view(reinterpret_cast<char*>(riff.data()), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<char*>(riff.data()) + 8, 4) != "WAVE")
    fail("header", "not a RIFF/WAVE file");

  AudioClip clip;
  clip.path = std::string(path);
  clip.name = lastSegment(path);
  bool haveFormat = false;
  uint16_t blockAlign = 0;
  // Walks the chunks in file order until the data chunk returns or a failure throws. Running out
  // of file first shows up as a short read of the 8-byte chunk head.
  for (;;) {
    std::array<unsigned char, 8> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size()))
      fail("data chunk", haveFormat ? "is missing" : "is missing (and so is the fmt chunk)");
    const std::string_view id(reinterpret_cast<char*>(head.data()), 4);
    const uint32_t size = le32(head.data() + 4);
    if (id == "fmt ") {
      if (size < 16) fail("fmt chunk", "is shorter than 16 bytes");
      std::array<unsigned char, 16> fmt{};
      if (!in.read(reinterpret_cast<char*>(fmt.data()), fmt.size()))
        fail("fmt chunk", "is cut short");
      const uint16_t format = le16(fmt.data());
      clip.channels = le16(fmt.data() + 2);
      clip.sampleRate = static_cast<int>(le32(fmt.data() + 4));
      blockAlign = le16(fmt.data() + 12);
      // 1: integer PCM, 3: float PCM, 0xFFFE: extensible (PCM inside)
      if (format != 1 && format != 3 && format != 0xFFFE)
        fail("fmt chunk", "audio format " + std::to_string(format) + " is not PCM");
      if (clip.channels == 0) fail("fmt chunk", "channel count is 0");
      if (clip.sampleRate <= 0) fail("fmt chunk", "sample rate is 0");
      if (blockAlign == 0) fail("fmt chunk", "block align is 0");
      haveFormat = true;
      // Skips what the fmt chunk holds beyond the 16 bytes read, plus the pad byte after an odd
      // size: size 18 skips 2, size 16 skips nothing.
      in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
    } else if (id == "data") {
      if (!haveFormat) fail("fmt chunk", "must come before the data chunk");
      // The integer division drops an incomplete last frame: 176402 bytes at block align 4 are
      // 44100 frames, 1 second at 44100 Hz. Data smaller than one frame gives 0 and is refused
      // next.
      clip.length = static_cast<double>(size / blockAlign) / clip.sampleRate;
      if (!(clip.length > 0)) fail("data chunk", "holds no samples");
      // The samples must really be there: a cut-off file would play short.
      const auto here = in.tellg();
      in.seekg(0, std::ios::end);
      const auto end = in.tellg();
      if (here < 0 || end < 0 || end - here < static_cast<std::streamoff>(size))
        fail("data chunk", "is cut short (" + std::to_string(size) + " bytes announced)");
      return clip;
    } else {
      // Chunks are padded to an even length: size 5 skips 6 bytes.
      in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
    }
    // Seeking past the end of a file need not fail here; the next chunk head read then reports the
    // missing data chunk.
    if (!in) fail("chunk '" + std::string(id) + "'", "is cut short");
  }
}

AudioClip parseClipMetadata(const std::string& text, const std::string& label,
                            std::string_view path) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // AudioSystem::clip catches only LoadError, so the parser's own exception is translated.
    throw LoadError(label + ": not valid JSON: " + e.what());
  }
  if (!doc.is_object()) throw LoadError(label + ": a clip file is {\"length\": seconds}");
  // Runs before the lookup of length, so a misspelt key is named instead of being reported as a
  // missing length.
  for (const auto& [key, value] : doc.items())
    if (key != "length") throw LoadError(label + ": " + key + ": unknown field");
  auto it = doc.find("length");
  if (it == doc.end()) throw LoadError(label + ": length: is missing");
  // is_number comes first because get<double> throws on a string or an object.
  if (!it->is_number() || !std::isfinite(it->get<double>()) || !(it->get<double>() > 0))
    throw LoadError(label + ": length: must be a number of seconds greater than 0 (got " +
                    it->dump() + ")");
  AudioClip clip;
  clip.path = std::string(path);
  clip.name = lastSegment(path);
  clip.length = it->get<double>();
  return clip;
}

AudioClip loadAudioClip(const AssetRoot& root, std::string_view path) {
  // The bare folder "sounds/" is refused too, as it names no clip.
  if (!path.starts_with(kFolder) || path.size() == kFolder.size())
    throw LoadError("audio clip " + quotedPath(path) + ": a clip path starts with \"sounds/\"");
  const auto wav = root.file("", path, ".wav");
  const auto meta = root.file("", path, ".json");
  const bool haveWav = isFile(wav), haveMeta = isFile(meta);
  if (haveWav && haveMeta)
    throw LoadError("audio clip " + quotedPath(path) + ": both " + wav.string() + " and " +
                    meta.string() + " exist; keep one");
  if (haveWav) {
    std::ifstream in(wav, std::ios::binary);
    if (!in) throw LoadError(wav.string() + ": cannot read");
    AudioClip clip = readWavHeader(in, wav.string(), path);
    // readWavHeader sees only a stream and a label, so the location is filled in here.
    clip.file = wav;
    return clip;
  }
  if (haveMeta) {
    std::ifstream in(meta, std::ios::binary);
    if (!in) throw LoadError(meta.string() + ": cannot read");
    std::ostringstream text;
    text << in.rdbuf();
    return parseClipMetadata(text.str(), meta.string(), path);
  }
  throw LoadError("audio clip " + quotedPath(path) + ": no file " + wav.string() + " or " +
                  meta.string());
}

}  // namespace horde
