/*
 * Turns the JSON text of an animation controller into an AnimController whose states and
 * parameters refer to each other by index, and refuses bad input with a LoadError.
 * parseAnimController runs a short-lived ControllerReader, which fills one controller step by
 * step. Each later step looks names up in what the earlier ones stored, so parameters and state
 * names must be in place before transitions are read. Behaviour values are converted and tried out
 * while reading, and AnimBehaviourDecl::instantiate applies them later to fresh instances.
 */
#include "engine/anim/anim_controller.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/data/json_value.h"
#include "engine/data/load_error.h"

namespace horde {

using nlohmann::json;

namespace {

// Reads one controller document; every error names the label, the object and the field.
class ControllerReader {
 public:
  // Keeps references to both arguments, so a reader must not outlive them; parseAnimController
  // uses it as a temporary within one call.
  ControllerReader(const std::string& label, const AnimBehaviourRegistry& registry)
      : label_(label), registry_(registry) {}

  AnimController read(const std::string& path, const std::string& text) {
    json doc;
    try {
      doc = json::parse(text);
    } catch (const json::exception& e) {
      throw LoadError(label_ + ": not valid JSON: " + e.what());
    }
    if (!doc.is_object()) fail("", "", "a controller file is a JSON object");
    onlyKeys(doc, "", {"parameters", "defaultState", "states", "transitions"});
    AnimController c;
    c.path = path;
    if (auto it = doc.find("parameters"); it != doc.end()) {
      const json& list = listAt(*it, "", "parameters");
      // The half-filled controller is passed along so that each new parameter is compared with the
      // earlier ones; of two equal names, the second is reported.
      for (size_t i = 0; i < list.size(); ++i) c.parameters.push_back(parameter(c, list[i], i));
    }
    const auto states = doc.find("states");
    if (states == doc.end()) fail("", "states", "is missing");
    const json& stateList = listAt(*states, "", "states");
    // Animator::bind indexes states[defaultState] without a check, and defaultState is 0 when the
    // document gives none, so an empty list cannot be allowed through.
    if (stateList.empty()) fail("", "states", "a controller needs at least one state");
    // Names first, so that transitions may name states listed after them.
    for (size_t i = 0; i < stateList.size(); ++i) c.states.push_back(stateHead(c, stateList[i], i));
    for (size_t i = 0; i < stateList.size(); ++i) stateBody(c.states[i], stateList[i]);
    if (auto it = doc.find("defaultState"); it != doc.end()) {
      if (!it->is_string()) fail("", "defaultState", "must be a state name");
      c.defaultState = c.findState(it->get<std::string>());
      if (c.defaultState < 0)
        fail("", "defaultState", "unknown state '" + it->get<std::string>() + "'");
    }
    if (auto it = doc.find("transitions"); it != doc.end()) {
      const json& list = listAt(*it, "", "transitions");
      for (size_t i = 0; i < list.size(); ++i) {
        c.transitions.push_back(transition(c, list[i], i));
        // Files the transition's index under its source. Sources idle, any, idle give idle the
        // list {0, 2} and anyStateTransitions {1}. File order is kept, and it decides priority,
        // because the animator takes the first transition that passes.
        const int index = static_cast<int>(c.transitions.size() - 1);
        const int from = c.transitions.back().from;
        if (from == AnimTransition::kAnyState)
          c.anyStateTransitions.push_back(index);
        else
          c.states[from].transitions.push_back(index);
      }
    }
    return c;
  }

 private:
  // Joins the non-empty parts with colons: where "states[2]", field "name" and what "is missing"
  // give "<label>: states[2]: name: is missing". It does not return, so callers use the checked
  // value straight after the call.
  [[noreturn]] void fail(const std::string& where, const std::string& field,
                         const std::string& what) const {
    std::string msg = label_ + ": ";
    if (!where.empty()) msg += where + ": ";
    if (!field.empty()) msg += field + ": ";
    throw LoadError(msg + what);
  }

  // Expects an object, which callers check first. Refusing unknown keys turns a misspelt optional
  // field into an error instead of a silent default.
  void onlyKeys(const json& j, const std::string& where,
                std::initializer_list<const char*> known) const {
    for (const auto& [key, value] : j.items()) {
      bool ok = false;
      for (const char* k : known) ok = ok || key == k;
      if (!ok) fail(where, key, "unknown field");
    }
  }

  // Hands back the same element it was given, so the reference lasts as long as the parsed
  // document.
  const json& listAt(const json& j, const std::string& where, const std::string& field) const {
    if (!j.is_array()) fail(where, field, "must be a list");
    return j;
  }

  // Absent, non-string and empty values all fail, so callers get a non-empty name.
  std::string text(const json& j, const std::string& where, const char* field) const {
    auto it = j.find(field);
    if (it == j.end()) fail(where, field, "is missing");
    if (!it->is_string() || it->get<std::string>().empty()) fail(where, field, "must be a text");
    return it->get<std::string>();
  }

  // The fallback covers an absent field only; an explicit null is a wrong type and fails.
  bool flag(const json& j, const std::string& where, const char* field, bool fallback) const {
    auto it = j.find(field);
    if (it == j.end()) return fallback;
    if (!it->is_boolean()) fail(where, field, "must be true or false");
    return it->get<bool>();
  }

  // Accepts whole and fractional numbers alike; as in flag, null does not count as absent.
  double number(const json& j, const std::string& where, const char* field, double fallback) const {
    auto it = j.find(field);
    if (it == j.end()) return fallback;
    if (!it->is_number()) fail(where, field, "must be a number");
    const double d = it->get<double>();
    if (!std::isfinite(d)) fail(where, field, "must be finite");
    return d;
  }

  // A number written as 2.0 is parsed as floating point and refused. The value is read as 64 bits
  // before narrowing, so 3000000000 is reported as out of range where int has 32 bits.
  int integer(const json& value, const std::string& where, const char* field) const {
    if (!value.is_number_integer()) fail(where, field, "must be an integer");
    const auto v = value.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      fail(where, field, "is out of range");
    return static_cast<int>(v);
  }

  AnimParameter parameter(const AnimController& c, const json& j, size_t i) const {
    // Starts with the position alone and gains the name once that is known, so later errors read
    // like "parameters[1] 'run'".
    std::string where = "parameters[" + std::to_string(i) + "]";
    if (!j.is_object()) fail(where, "", "a parameter is a JSON object");
    onlyKeys(j, where, {"name", "type", "default"});
    AnimParameter p;
    p.name = text(j, where, "name");
    where += " '" + p.name + "'";
    if (c.findParameter(p.name) >= 0) fail(where, "name", "is used by another parameter");
    const std::string type = text(j, where, "type");
    if (type == "bool")
      p.type = AnimParamType::Bool;
    else if (type == "int")
      p.type = AnimParamType::Int;
    else if (type == "trigger")
      p.type = AnimParamType::Trigger;
    else
      fail(where, "type", "unknown parameter type '" + type + "' (bool, int or trigger)");
    // Without a default the value stays 0. Bools take true or false, not 0 or 1, and are stored as
    // 1 or 0; a trigger may spell out false but not true.
    if (auto it = j.find("default"); it != j.end()) {
      if (p.type == AnimParamType::Int) {
        p.defaultValue = integer(*it, where, "default");
      } else {
        if (!it->is_boolean()) fail(where, "default", "must be true or false");
        if (p.type == AnimParamType::Trigger && it->get<bool>())
          fail(where, "default", "a trigger starts unset");
        p.defaultValue = it->get<bool>() ? 1 : 0;
      }
    }
    return p;
  }

  // Reads just the name, but checks the keys of the whole state object, so stateBody does not
  // check them again.
  AnimState stateHead(const AnimController& c, const json& j, size_t i) const {
    const std::string where = "states[" + std::to_string(i) + "]";
    if (!j.is_object()) fail(where, "", "a state is a JSON object");
    onlyKeys(j, where, {"name", "clip", "behaviours"});
    AnimState s;
    s.name = text(j, where, "name");
    if (c.findState(s.name) >= 0)
      fail(where + " '" + s.name + "'", "name", "is used by another state");
    return s;
  }

  // Needs the name that stateHead stored, both for its error texts and as the fallback clip name.
  void stateBody(AnimState& s, const json& j) const {
    const std::string where = "state '" + s.name + "'";
    auto clip = j.find("clip");
    if (clip == j.end()) fail(where, "clip", "is missing");
    if (!clip->is_object()) fail(where, "clip", "must be a JSON object");
    const std::string at = where + ": clip";
    onlyKeys(*clip, at, {"name", "length", "loop", "speed"});
    s.clip.name = clip->contains("name") ? text(*clip, at, "name") : s.name;
    if (!clip->contains("length")) fail(at, "length", "is missing");
    // The fallback 0 is not reached, since the line above has already refused a missing length.
    s.clip.length = number(*clip, at, "length", 0);
    // The animator divides by the length and uses it as the divisor of fmod, so zero must not get
    // through.
    if (!(s.clip.length > 0))
      fail(at, "length", "must be greater than 0 seconds (got " + clip->at("length").dump() + ")");
    s.clip.loop = flag(*clip, at, "loop", false);
    s.clip.speed = number(*clip, at, "speed", 1);
    // Speed 0 is allowed: the state's time then stays at 0, so an exit time above 0 is not reached
    // in that state.
    if (s.clip.speed < 0) fail(at, "speed", "must not be negative");
    if (auto it = j.find("behaviours"); it != j.end()) {
      const json& list = listAt(*it, where, "behaviours");
      for (size_t i = 0; i < list.size(); ++i)
        s.behaviours.push_back(
            behaviour(list[i], where + ": behaviours[" + std::to_string(i) + "]"));
    }
  }

  // Allowed keys come from the behaviour class itself, not from a fixed list. "type" is reserved
  // for choosing the class and is skipped in the field loop.
  AnimBehaviourDecl behaviour(const json& j, const std::string& where) const {
    if (!j.is_object()) fail(where, "", "a behaviour is a JSON object");
    const std::string type = text(j, where, "type");
    AnimBehaviourDecl d;
    d.type = registry_.find(type);
    if (!d.type) fail(where, "type", "unknown behaviour class '" + type + "'");
    // Reading a controller involves no scene, so this resolver answers a reference with an error
    // text and an empty ObjectRef.
    const RefResolver noRefs = [](const json&, std::string& error) {
      error = "a behaviour cannot reference scene objects";
      return ObjectRef{};
    };
    for (const auto& [key, value] : j.items()) {
      if (key == "type") continue;
      const BehaviourField* f = d.type->field(key);
      if (!f) fail(where, key, "unknown field of behaviour '" + type + "'");
      Value v;
      // An empty string means success, for the conversion and for the setter alike. The setter
      // runs only on a converted value, and each value gets its own new instance, so it meets the
      // other fields at their initial values.
      std::string err = valueFromJson(value, f->type, noRefs, v);
      if (err.empty()) {
        // Checked against a scratch instance now, so that instantiating never fails later.
        auto probe = d.type->create();
        err = f->set(*probe, v);
      }
      if (!err.empty()) fail(where, key, err);
      // The list keeps raw pointers to the class and its fields, so these must outlive the
      // controller. The JSON object iterates in key order, so values are stored and later applied
      // by sorted key, not in file order.
      d.values.emplace_back(f, std::move(v));
    }
    return d;
  }

  // The parameter is looked up first because its type decides which modes fit. With an int "kind",
  // mode "greater" and value 2 give its index, Greater and 2, while mode "true" is refused.
  AnimCondition condition(const AnimController& c, const json& j, const std::string& where) const {
    if (!j.is_object()) fail(where, "", "a condition is a JSON object");
    onlyKeys(j, where, {"parameter", "mode", "value"});
    AnimCondition cond;
    const std::string name = text(j, where, "parameter");
    cond.parameter = c.findParameter(name);
    if (cond.parameter < 0) fail(where, "parameter", "unknown parameter '" + name + "'");
    const AnimParamType type = c.parameters[cond.parameter].type;
    const std::string mode = text(j, where, "mode");
    struct ModeName {
      const char* name;
      AnimConditionMode mode;
      AnimParamType type;
    };
    // Each row ties a mode name to the one parameter type it suits. A new mode needs a row here
    // and a case in Animator::tryTransition, where an unhandled mode would leave the condition
    // false.
    static constexpr ModeName kModes[] = {
        {"true", AnimConditionMode::IsTrue, AnimParamType::Bool},
        {"false", AnimConditionMode::IsFalse, AnimParamType::Bool},
        {"equals", AnimConditionMode::Equals, AnimParamType::Int},
        {"notEqual", AnimConditionMode::NotEqual, AnimParamType::Int},
        {"greater", AnimConditionMode::Greater, AnimParamType::Int},
        {"less", AnimConditionMode::Less, AnimParamType::Int},
        {"set", AnimConditionMode::TriggerSet, AnimParamType::Trigger},
    };
    const ModeName* found = nullptr;
    for (const auto& m : kModes)
      if (mode == m.name) found = &m;
    if (!found) fail(where, "mode", "unknown mode '" + mode + "'");
    if (found->type != type)
      fail(where, "mode",
           "'" + mode + "' does not apply to " + animParamTypeName(type) + " parameter '" + name +
               "'");
    cond.mode = found->mode;
    // Required for ints and refused for the other types, rather than ignored, since their modes
    // compare with nothing.
    auto value = j.find("value");
    if (type == AnimParamType::Int) {
      if (value == j.end()) fail(where, "value", "is missing");
      cond.value = integer(*value, where, "value");
    } else if (value != j.end()) {
      fail(where, "value", "only int conditions take a value");
    }
    return cond;
  }

  AnimTransition transition(const AnimController& c, const json& j, size_t i) const {
    std::string where = "transitions[" + std::to_string(i) + "]";
    if (!j.is_object()) fail(where, "", "a transition is a JSON object");
    onlyKeys(
        j, where,
        {"from", "anyState", "to", "conditions", "hasExitTime", "exitTime", "canTransitionToSelf"});
    AnimTransition t;
    const bool any = flag(j, where, "anyState", false);
    // Equality catches both wrong cases at once: any-state with a "from", and neither of them. An
    // explicit "anyState": false next to "from" passes.
    if (any == j.contains("from"))
      fail(where, "from", "give either \"from\" (a state) or \"anyState\": true");
    std::string fromName = "any state";
    if (!any) {
      fromName = text(j, where, "from");
      // findState answers -1 for an unknown name, which is also the value of kAnyState. Without
      // the check below, a misspelt source would become an any-state transition.
      t.from = c.findState(fromName);
      if (t.from < 0) fail(where, "from", "unknown state '" + fromName + "'");
    }
    const std::string to = text(j, where, "to");
    t.to = c.findState(to);
    if (t.to < 0) fail(where, "to", "unknown state '" + to + "'");
    where += " (" + fromName + " -> " + to + ")";
    if (auto it = j.find("conditions"); it != j.end()) {
      const json& list = listAt(*it, where, "conditions");
      for (size_t k = 0; k < list.size(); ++k)
        t.conditions.push_back(
            condition(c, list[k], where + ": conditions[" + std::to_string(k) + "]"));
    }
    t.hasExitTime = flag(j, where, "hasExitTime", false);
    if (j.contains("exitTime") && !t.hasExitTime)
      fail(where, "exitTime", "is given but \"hasExitTime\" is not true");
    // Counted in clip lengths. The animator does not wrap its time for looping clips, so 2.5 means
    // two and a half passes.
    t.exitTime = number(j, where, "exitTime", 1);
    if (t.exitTime < 0) fail(where, "exitTime", "must not be negative");
    // With neither an exit time nor a condition nothing would hold the transition back, and its
    // source state would be left on the first advance that reaches it.
    if (!t.hasExitTime && t.conditions.empty())
      fail(where, "conditions", "a transition without an exit time needs at least one condition");
    t.canTransitionToSelf = flag(j, where, "canTransitionToSelf", false);
    // tryTransition consults this flag for any-state transitions alone; a transition whose "from"
    // and "to" are the same state restarts it without the flag.
    if (t.canTransitionToSelf && !any)
      fail(where, "canTransitionToSelf", "applies to any-state transitions only");
    return t;
  }

  const std::string& label_;
  const AnimBehaviourRegistry& registry_;
};

}  // namespace

// Each call creates a separate object, so animators sharing a controller do not share behaviour
// state. Values read from a file were already accepted by a trial instance in
// ControllerReader::behaviour.
std::unique_ptr<StateBehaviour> AnimBehaviourDecl::instantiate() const {
  auto b = type->create();
  for (const auto& [field, value] : values) field->set(*b, value);
  return b;
}

// Linear search returning the first match, or -1. The reader refuses duplicate names, so in a
// parsed controller the match is unique.
int AnimController::findState(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimController::findParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

const char* animParamTypeName(AnimParamType t) {
  switch (t) {
    case AnimParamType::Bool:
      return "bool";
    case AnimParamType::Int:
      return "int";
    case AnimParamType::Trigger:
      return "trigger";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

// The path is stored in the controller, while the label serves error texts only.
AnimController parseAnimController(const std::string& path, const std::string& label,
                                   const std::string& text, const AnimBehaviourRegistry& registry) {
  return ControllerReader(label, registry).read(path, text);
}

}  // namespace horde
