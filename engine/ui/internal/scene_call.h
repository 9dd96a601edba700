#pragma once
// A call wired in a scene file: an operation of a component class on a target object, with an
// optional argument text. Buttons and click handlers make these calls.
#include <string>

#include "engine/core/world.h"

namespace horde::ui_detail {

struct SceneCall {
  const ObjectRef& target;
  const std::string& component;
  const std::string& operation;
  const std::string& argument;
};

// The names a class gives the four parts in its scene fields, for its error texts.
struct SceneCallFields {
  const char* target;
  const char* component;
  const char* operation;
  const char* argument;
};

// Makes the call; returns what went wrong, empty on success.
std::string run(const SceneCall& call);

// What is wrong with the call as a file wired it, led by the field at fault; empty when it is
// fine. With `optional`, a call with nothing wired at all is fine too.
std::string problem(const ClassRegistry& classes, const SceneCall& call,
                    const SceneCallFields& fields, bool optional);

}  // namespace horde::ui_detail
