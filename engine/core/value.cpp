/*
 * Compares values and names their held types for messages.
 */
#include "engine/core/value.h"

namespace horde {

// The held types must match too: integer 1 differs from number 1.0.
bool Value::operator==(const Value& o) const { return data == o.data; }

const char* Value::typeName() const {
  // Case numbers are positions in Value::Data, so both must change together.
  switch (data.index()) {
    case 0: return "nothing";
    case 1: return "a boolean";
    case 2: return "an integer";
    case 3: return "a number";
    case 4: return "a text";
    case 5: return "a vector";
    case 6: return "a colour";
    case 7: return "an object reference";
    case 8: return "a list";
    case 9: return "a 2D vector";
  }
  return "?";
}

}  // namespace horde
