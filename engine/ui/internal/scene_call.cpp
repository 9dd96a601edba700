/*
 * Turns four scene fields into a call on a live component, and explains wiring that does not fit.
 * run() resolves object, component and operation by name, converts the argument text and calls;
 * problem() walks the same chain without calling, so that it can name the field at fault. Both use
 * convertArgument(), so they agree on which texts suit a text, bool or number argument.
 */
#include "engine/ui/internal/scene_call.h"

#include <charconv>
#include <cstdlib>

namespace horde::ui_detail {

namespace {
// The argument text as the operation's argument type.
bool convertArgument(const std::string& text, const FieldType& type, Value& out) {
  switch (type.kind) {
    case FieldKind::String:
      out = text;
      return true;
    case FieldKind::Bool:
      // Only these exact spellings pass; "True" and "1" are refused.
      if (text != "true" && text != "false") return false;
      out = text == "true";
      return true;
    case FieldKind::Int: {
      int64_t v = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      // The whole text must be one number: "12" passes, "12px" stops at the p, and an empty or
      // out-of-range text sets ec.
      if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
      out = v;
      return true;
    }
    case FieldKind::Float: {
      char* end = nullptr;
      const double d = std::strtod(text.c_str(), &end);
      // With empty text strtod stops where it began, which is also the end, so without the empty()
      // test it would pass as 0.
      if (text.empty() || end != text.c_str() + text.size()) return false;
      out = d;
      return true;
    }
    default:
      return false;
  }
}
}  // namespace

std::string run(const SceneCall& call) {
  SceneObject* target = call.target.get();
  // Each lookup yields null if the one before did, so the single test of op covers a missing
  // object, component or operation.
  Component* c = target ? target->getComponent(call.component) : nullptr;
  const OperationInfo* op = c ? c->classInfo().operation(call.operation) : nullptr;
  if (!op) return "no operation " + call.component + "." + call.operation + " on the target";
  if (op->args.empty()) return op->call(*c, {});
  Value arg;
  // The size test comes first so that args[0] is converted only for a one-argument operation.
  // Kinds that convertArgument() does not know, such as objects, end here too, even with empty
  // text.
  if (op->args.size() != 1 || !convertArgument(call.argument, op->args[0], arg))
    return "argument \"" + call.argument + "\" does not fit " + call.operation;
  return op->call(*c, std::span<const Value>(&arg, 1));
}

std::string problem(const ClassRegistry& classes, const SceneCall& call,
                    const SceneCallFields& fields, bool optional) {
  const std::string target = fields.target, component = fields.component,
                    operation = fields.operation, argument = fields.argument;
  const bool wired = !call.target.isUnset() || !call.component.empty() || !call.operation.empty() ||
                     !call.argument.empty();
  if (optional && !wired) return {};
  SceneObject* o = call.target.get();
  if (!o) return target + ": not set";
  if (call.component.empty()) return component + ": not set";
  if (call.operation.empty()) return operation + ": not set";
  const ClassInfo* info = classes.find(call.component);
  if (!info) return component + ": no component class \"" + call.component + "\"";
  // Tested after the class lookup, so a misspelled class name gets a different message from a real
  // class this object lacks.
  if (!o->getComponent(call.component))
    return component + ": object '" + o->name() + "' has no " + call.component;
  const OperationInfo* op = info->operation(call.operation);
  if (!op)
    return operation + ": " + call.component + " has no operation \"" + call.operation + "\"";
  if (op->args.empty()) {
    if (!call.argument.empty()) return argument + ": " + call.operation + " takes no argument";
    return {};
  }
  if (op->args.size() > 1)
    return operation + ": " + call.operation + " takes " + std::to_string(op->args.size()) +
           " arguments; a scene call passes one";
  // An object argument cannot be written as text: the component that takes the button over at
  // start supplies it (a skill's cooldown overlay does), so only an empty text fits.
  const FieldKind kind = op->args[0].kind;
  const bool textual = kind == FieldKind::String || kind == FieldKind::Bool ||
                       kind == FieldKind::Int || kind == FieldKind::Float;
  // Empty text is accepted here although run() would refuse the call.
  if (!textual) {
    if (!call.argument.empty())
      return argument + ": " + call.operation + " takes " + op->args[0].describe(classes) +
             ", which a text cannot name";
    return {};
  }
  Value v;
  // The converted value is dropped; only success counts. Empty text suits a String but not a Bool,
  // Int or Float.
  if (!convertArgument(call.argument, op->args[0], v))
    return argument + ": \"" + call.argument + "\" is not a valid " +
           op->args[0].describe(classes) + " for " + call.operation;
  return {};
}

}  // namespace horde::ui_detail
