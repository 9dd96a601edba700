/*
 * Converts text anchors to and from their names and checks a text's font size on creation.
 */
#include "engine/render/text_mesh.h"

namespace horde {

namespace {
// Indexed by enum value, so the order must match TextAnchor: MiddleCenter is 4 in both.
constexpr const char* kAnchorNames[] = {
    "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight",
};
}  // namespace

const char* textAnchorName(TextAnchor a) {
  return kAnchorNames[static_cast<int>(a)];
}

std::optional<TextAnchor> textAnchorNamed(std::string_view name) {
  for (int i = 0; i < 9; ++i)
    if (name == kAnchorNames[i]) return static_cast<TextAnchor>(i);
  return std::nullopt;
}

std::string FieldCodec<TextAnchor>::set(TextAnchor& out, const Value& v) {
  if (!v.is<std::string>()) return reflect_detail::expected("an anchor name", v);
  const auto a = textAnchorNamed(v.as<std::string>());
  if (!a) {
    std::string known;
    for (const char* n : kAnchorNames) known += (known.empty() ? "" : ", ") + std::string(n);
    return "unknown anchor '" + v.as<std::string>() + "' (one of " + known + ")";
  }
  // Written only after the name is found, so a refused value leaves the old anchor; the empty
  // string returned means success.
  out = *a;
  return {};
}

void TextMesh::onCreated() {
  // Only reports: the negative size stays in the field.
  if (fontSize < 0)
    world().log().error("TextMesh on '" + object().path() +
                        "': fontSize: " + std::to_string(fontSize) + " is negative");
}

}  // namespace horde
