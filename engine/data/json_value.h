#pragma once
// Conversion between JSON (scene files, the driver) and reflected field values.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"

namespace horde {

// Turns a JSON reference form ({"ref": ...}, {"id": ...}, ...) into an object handle; on failure
// returns an unset handle and says why in `error`.
using RefResolver = std::function<ObjectRef(const nlohmann::json& ref, std::string& error)>;

// Converts `j` to a value of `type`; returns what is wrong, or an empty text on success.
// Colours are [r, g, b, a] (or [r, g, b]) in 0..1, or "#RRGGBB" / "#RRGGBBAA".
std::string valueFromJson(const nlohmann::json& j, const FieldType& type,
                          const RefResolver& refs, Value& out);

// A value as JSON; references become {"id": N, "name": ...}, or null when gone.
nlohmann::json jsonFromValue(const Value& v);

// Parses "#RRGGBB" or "#RRGGBBAA"; false if malformed.
bool parseHexColor(std::string_view text, Color& out);

// How deeply lists and objects nest in a JSON text, counted without parsing it (brackets inside
// texts do not count), so that a reader can refuse a text its recursive code could not take.
int jsonNestingDepth(std::string_view text);

}  // namespace horde
