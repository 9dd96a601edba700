/*
 * Executes text commands against the running game, one JSON object per line in and one JSON line
 * out. handleLine checks and parses the line, and handle picks the branch by "cmd", finds the
 * objects through the selector helpers and builds the answer. Bad input is reported by throwing
 * through refuse from any depth, which handleLine turns into an answer with "ok" false, so a
 * refused command does not end the session. Frames advance only in "step", "run" and "load"; the
 * other commands act between frames.
 */
#include "app/driver.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "engine/data/json_value.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace horde {

using nlohmann::json;

namespace {

// A refusal of a command, answered as {"ok":false,"error":...}.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Never returns, which lets callers use a checked pointer or iterator right after it and end a
// function without a return value.
[[noreturn]] void refuse(const std::string& what) {
  throw CommandError(what);
}

// The reference points into cmd, so it is valid only as long as the command is.
const json& need(const json& cmd, const char* key) {
  auto it = cmd.find(key);
  if (it == cmd.end()) refuse(std::string("missing \"") + key + "\"");
  return *it;
}

std::string needString(const json& cmd, const char* key) {
  const json& v = need(cmd, key);
  if (!v.is_string()) refuse(std::string("\"") + key + "\" must be a text");
  return v.get<std::string>();
}

// An absent key means false, but a value of another type is refused: "inactive":1 is an error, not
// true.
bool flag(const json& cmd, const char* key) {
  auto it = cmd.find(key);
  if (it == cmd.end()) return false;
  if (!it->is_boolean()) refuse(std::string("\"") + key + "\" must be true or false");
  return it->get<bool>();
}

json vec(const glm::vec3& v) {
  return json::array({v.x, v.y, v.z});
}

// Position, rotation and scale are world values. The id can be sent back as a selector to reach
// exactly this object, even when others share its name or path.
json describeObject(const SceneObject& o) {
  json comps = json::array();
  for (const auto& c : o.components()) comps.push_back(c->classInfo().name);
  return {{"id", o.id()},
          {"name", o.name()},
          {"path", o.path()},
          {"tag", o.tag()},
          {"active", o.activeInHierarchy()},
          {"position", vec(o.transform().position())},
          {"rotation", vec(o.transform().eulerAngles())},
          {"scale", vec(o.transform().lossyScale())},
          {"components", comps}};
}

// Every object matching the selector of `cmd`, in listing order.
std::vector<SceneObject*> selectAll(World& w, const json& cmd, bool allowEmptySelector) {
  // Objects inactive in the hierarchy are left out unless the command sets "inactive". Lookup by
  // id ignores this flag, since an id already names one object.
  const bool inactive = flag(cmd, "inactive");
  auto visible = [&](SceneObject* o) { return inactive || o->activeInHierarchy(); };
  std::vector<SceneObject*> out;
  // The first selector present wins, in the order id, name, path, tag, component; the rest are not
  // combined with it. A command with both "name" and "tag" is matched by name alone.
  if (auto id = cmd.find("id"); id != cmd.end()) {
    if (!id->is_number_integer() && !id->is_number_unsigned()) refuse("\"id\" must be an integer");
    // A negative id matches nothing. Without this test, -1 would convert to 18446744073709551615
    // for the lookup below.
    if (id->is_number_integer() && id->get<int64_t>() < 0) return out;
    if (SceneObject* o = w.findById(id->get<uint64_t>())) out.push_back(o);
    return out;
  }
  if (auto name = cmd.find("name"); name != cmd.end()) {
    if (!name->is_string()) refuse("\"name\" must be a text");
    for (SceneObject* o : w.objects())
      if (o->name() == name->get<std::string>() && visible(o)) out.push_back(o);
    return out;
  }
  if (auto path = cmd.find("path"); path != cmd.end()) {
    if (!path->is_string()) refuse("\"path\" must be a text");
    for (SceneObject* o : w.objects())
      if (o->path() == path->get<std::string>() && visible(o)) out.push_back(o);
    return out;
  }
  if (auto tag = cmd.find("tag"); tag != cmd.end()) {
    if (!tag->is_string()) refuse("\"tag\" must be a text");
    for (SceneObject* o : w.objects())
      if (o->tag() == tag->get<std::string>() && visible(o)) out.push_back(o);
    return out;
  }
  // "get", "set" and "call" also use this key to name the component they work on. Without another
  // selector it does both jobs: the first active object that has the component is picked.
  if (auto comp = cmd.find("component"); comp != cmd.end()) {
    if (!comp->is_string()) refuse("\"component\" must be a text");
    for (SceneObject* o : w.objects())
      if (o->getComponent(comp->get<std::string>()) && visible(o)) out.push_back(o);
    return out;
  }
  if (!allowEmptySelector)
    refuse("no selector: give \"id\", \"name\", \"path\", \"tag\" or \"component\"");
  for (SceneObject* o : w.objects())
    if (visible(o)) out.push_back(o);
  return out;
}

// When several objects match, the first in listing order is taken without an error; a command that
// must hit a particular one should select it by id.
SceneObject& selectOne(World& w, const json& cmd) {
  auto all = selectAll(w, cmd, false);
  if (all.empty()) refuse("no object matches the selector");
  return *all.front();
}

// References in driver values: {"id":N}, {"name":...} or {"path":...}.
RefResolver driverRefs(World& w) {
  // The size test demands exactly one key, so {"id":5,"name":"x"} is refused here although a
  // selector would accept it. Inactive objects can be referenced as well. The resolver holds the
  // world by reference and must not outlive it.
  return [&w](const json& r, std::string& err) -> ObjectRef {
    SceneObject* o = nullptr;
    if (r.size() == 1 && r.contains("id") && r["id"].is_number_unsigned()) {
      o = w.findById(r["id"].get<uint64_t>());
    } else if (r.size() == 1 && r.contains("name") && r["name"].is_string()) {
      for (SceneObject* c : w.objects())
        if (c->name() == r["name"].get<std::string>()) {
          o = c;
          break;
        }
    } else if (r.size() == 1 && r.contains("path") && r["path"].is_string()) {
      for (SceneObject* c : w.objects())
        if (c->path() == r["path"].get<std::string>()) {
          o = c;
          break;
        }
    } else {
      err = "a reference is {\"id\":N}, {\"name\":...} or {\"path\":...}";
      return {};
    }
    // Setting err is what marks the failure; the empty reference returned with it is not a result
    // to store.
    if (!o) err = "the reference names no object";
    return o ? o->ref() : ObjectRef();
  };
}

// The transform as a pseudo-component of every object.
const char* kTransformFields[] = {"position",      "rotation",      "scale",
                                  "localPosition", "localRotation", "localScale"};

json getTransformField(const Transform& t, const std::string& f) {
  if (f == "position") return vec(t.position());
  if (f == "rotation") return vec(t.eulerAngles());
  if (f == "scale") return vec(t.lossyScale());
  if (f == "localPosition") return vec(t.localPosition());
  if (f == "localRotation") return vec(t.localEulerAngles());
  if (f == "localScale") return vec(t.localScale());
  refuse("Transform has no field \"" + f + "\"");
}

void setTransformField(Transform& t, const std::string& f, const json& v) {
  // The name is checked before the value is converted, so a misspelt field is reported as such
  // even when its value is malformed too.
  if (std::find(std::begin(kTransformFields), std::end(kTransformFields), f) ==
      std::end(kTransformFields))
    refuse("Transform has no field \"" + f + "\"");
  Value val;
  std::string err = valueFromJson(v, {FieldKind::Vec3}, nullptr, val);
  if (!err.empty()) refuse("Transform." + f + ": " + err);
  const glm::vec3 x = val.as<glm::vec3>();
  if (f == "position")
    t.setPosition(x);
  else if (f == "rotation")
    t.setEulerAngles(x);
  else if (f == "scale") {
    // Only the local scale can be written, so the wanted world scale is divided by the parent's on
    // each axis: a world scale of 3 under a parent scaled by 2 gives a local scale of 1.5. A zero
    // on any parent axis leaves nothing to divide by.
    const glm::vec3 parent = t.parent() ? t.parent()->lossyScale() : glm::vec3(1);
    if (parent.x == 0 || parent.y == 0 || parent.z == 0) refuse("parent scale is 0");
    t.setLocalScale(x / parent);
  } else if (f == "localPosition")
    t.setLocalPosition(x);
  else if (f == "localRotation")
    t.setLocalEulerAngles(x);
  else if (f == "localScale")
    t.setLocalScale(x);
  else
    refuse("Transform has no field \"" + f + "\"");
}

Component& componentOf(SceneObject& o, const std::string& cls) {
  Component* c = o.getComponent(cls);
  if (!c) refuse("object '" + o.path() + "' has no component \"" + cls + "\"");
  return *c;
}

}  // namespace

std::string Driver::handleLine(const std::string& line) {
  json answer;
  try {
    if (line.size() > kMaxLineBytes)
      refuse("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    // Measured on the raw text, so a line nested too deeply never reaches the parser.
    if (jsonNestingDepth(line) > kMaxDepth)
      refuse("JSON nested deeper than " + std::to_string(kMaxDepth));
    json cmd;
    try {
      cmd = json::parse(line);
    } catch (const json::exception& e) {
      // Includes numbers too large for a double, which the parser reports as out of range.
      refuse(std::string("not valid JSON: ") + e.what());
    }
    if (!cmd.is_object()) refuse("a command is a JSON object");
    answer = handle(cmd);
    // Added here for all commands, so the branches of handle return just their own data, or an
    // empty object.
    answer["ok"] = true;
  } catch (const CommandError& e) {
    // This handler has to come before the one for std::exception, from which CommandError derives;
    // otherwise refusals would carry the "failed: " prefix too.
    answer = {{"ok", false}, {"error", e.what()}};
  } catch (const std::exception& e) {
    answer = {{"ok", false}, {"error", std::string("failed: ") + e.what()}};
  }
  // Names and texts may hold invalid UTF-8, on which a default dump throws. This call stands
  // outside the try block, so bad bytes are replaced instead of letting an exception escape.
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

json Driver::step(int64_t frames) {
  // Zero is allowed: no frame runs and the answer reports the current state.
  if (frames < 0 || frames > kMaxFrames)
    refuse("frames must be between 0 and " + std::to_string(kMaxFrames));
  for (int64_t i = 0; i < frames; ++i) app_.frame();
  World& w = app_.world();
  return {{"frame", w.frameCount()}, {"time", w.time()}, {"scene", w.sceneName()}};
}

json Driver::handle(const json& cmd) {
  World& w = app_.world();
  const std::string name = needString(cmd, "cmd");

  if (name == "step") {
    int64_t frames = 1;
    if (auto f = cmd.find("frames"); f != cmd.end()) {
      if (!f->is_number_integer() && !f->is_number_unsigned())
        refuse("\"frames\" must be an integer");
      // The bound is tested on the unsigned value first, so the conversion to int64_t below cannot
      // wrap.
      if (f->is_number_unsigned() && f->get<uint64_t>() > static_cast<uint64_t>(kMaxFrames))
        refuse("frames must be between 0 and " + std::to_string(kMaxFrames));
      frames = f->get<int64_t>();
    }
    return step(frames);
  }
  if (name == "run") {
    const json& s = need(cmd, "seconds");
    if (!s.is_number()) refuse("\"seconds\" must be a number");
    const double secs = s.get<double>();
    const double dt = app_.options().frameSeconds;
    if (!std::isfinite(secs) || secs < 0 || secs / dt > static_cast<double>(kMaxFrames))
      refuse("seconds must be a finite number from 0 to " + std::to_string(kMaxFrames * dt));
    // Rounds up to whole frames, so at least the requested time passes. The small subtraction
    // absorbs division error: 7.0000000000001 frames count as 7, while 7.2 become 8.
    return step(static_cast<int64_t>(std::ceil(secs / dt - 1e-9)));
  }
  if (name == "load") {
    const std::string scene = needString(cmd, "scene");
    w.loadSceneNow(scene);  // throws with the old scene intact
    // One frame runs before the answer, so the next command meets a scene that has already been
    // through a frame.
    app_.frame();
    return {{"scene", w.sceneName()}};
  }
  if (name == "scene") {
    return {{"scene", w.sceneName()},
            {"time", w.time()},
            {"frame", w.frameCount()},
            {"timeScale", w.timeScale()}};
  }
  if (name == "find") {
    json list = json::array();
    // Find alone allows a missing selector, which lists every active object, or all objects with
    // "inactive".
    for (SceneObject* o : selectAll(w, cmd, true)) list.push_back(describeObject(*o));
    return {{"objects", list}};
  }
  if (name == "get") {
    SceneObject& o = selectOne(w, cmd);
    const std::string cls = needString(cmd, "component");
    const bool one = cmd.contains("field");
    const std::string field = one ? needString(cmd, "field") : "";
    // The transform is answered before the component lookup, because its fields come from the
    // table above and not from class information.
    if (cls == "Transform") {
      if (one) return {{"value", getTransformField(o.transform(), field)}};
      json fields;
      for (const char* f : kTransformFields) fields[f] = getTransformField(o.transform(), f);
      return {{"fields", fields}};
    }
    Component& c = componentOf(o, cls);
    if (one) {
      const FieldInfo* f = c.classInfo().field(field);
      if (!f) refuse(cls + " has no field \"" + field + "\"");
      return {{"value", jsonFromValue(f->get(c))}};
    }
    json fields = json::object();
    for (const FieldInfo& f : c.classInfo().fields) fields[f.name] = jsonFromValue(f.get(c));
    // The enabled state is not read from the class's field list, so it is added by hand.
    fields["enabled"] = c.enabled();
    return {{"fields", fields}};
  }
  if (name == "set") {
    SceneObject& o = selectOne(w, cmd);
    const std::string cls = needString(cmd, "component");
    const std::string field = needString(cmd, "field");
    const json& v = need(cmd, "value");
    if (cls == "Transform") {
      setTransformField(o.transform(), field, v);
      return json::object();
    }
    Component& c = componentOf(o, cls);
    // Goes through setEnabled instead of the field table, and is tested before the table is
    // searched.
    if (field == "enabled") {
      if (!v.is_boolean()) refuse("enabled must be true or false");
      c.setEnabled(v.get<bool>());
      return json::object();
    }
    const FieldInfo* f = c.classInfo().field(field);
    if (!f) refuse(cls + " has no field \"" + field + "\"");
    Value val;
    std::string err = valueFromJson(v, f->type, driverRefs(w), val);
    // Conversion and setter both report errors as text, with empty meaning success. The setter
    // runs only on a converted value.
    if (err.empty()) err = f->set(c, val);
    if (!err.empty()) refuse(cls + "." + field + ": " + err);
    return json::object();
  }
  if (name == "call") {
    SceneObject& o = selectOne(w, cmd);
    const std::string cls = needString(cmd, "component");
    const std::string method = needString(cmd, "method");
    Component& c = componentOf(o, cls);
    const OperationInfo* op = c.classInfo().operation(method);
    if (!op) refuse(cls + " has no operation \"" + method + "\"");
    json args = cmd.value("args", json::array());
    if (!args.is_array()) refuse("\"args\" must be a list");
    // An exact count is required, which also keeps op->args[i] in range in the loop below.
    if (args.size() != op->args.size())
      refuse(method + " takes " + std::to_string(op->args.size()) + " argument(s), got " +
             std::to_string(args.size()));
    // All arguments are converted before the call, so a bad one is refused without the operation
    // having run.
    std::vector<Value> vals(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      std::string err = valueFromJson(args[i], op->args[i], driverRefs(w), vals[i]);
      if (!err.empty()) refuse("argument " + std::to_string(i + 1) + ": " + err);
    }
    std::string err = op->call(c, vals);
    if (!err.empty()) refuse(method + ": " + err);
    return json::object();
  }
  if (name == "click") {
    SceneObject& o = selectOne(w, cmd);
    auto* b = o.getComponent<Button>();
    if (!b) refuse("object '" + o.path() + "' has no Button");
    // The click goes through the button's own method, so a button it reports as unavailable is
    // refused here as well.
    if (!b->click()) refuse("button '" + o.path() + "' is hidden or not interactable");
    return json::object();
  }
  if (name == "key") {
    const std::string key = needString(cmd, "key");
    auto k = keyFromName(key);
    if (!k) refuse("unknown key \"" + key + "\"");
    // Press and release both happen within this command, with no frame in between.
    w.input().press(*k);
    w.input().release(*k);
    return json::object();
  }
  if (name == "joystick") {
    const json& x = need(cmd, "x");
    const json& y = need(cmd, "y");
    if (!x.is_number() || !y.is_number()) refuse("\"x\" and \"y\" must be numbers");
    const double fx = x.get<double>(), fy = y.get<double>();
    if (!std::isfinite(fx) || !std::isfinite(fy)) refuse("\"x\" and \"y\" must be finite");
    // The margin admits rounded unit vectors: (0.7071068, 0.7071068) has a squared length of about
    // 1.00000005 and passes, while (1, 1) with 2 is refused.
    if (fx * fx + fy * fy > 1.0 + 1e-6) refuse("joystick deflection longer than 1");
    w.input().setJoystick({static_cast<float>(fx), static_cast<float>(fy)});
    return json::object();
  }
  if (name == "prefs") {
    // Each entry is wrapped as "int" or "text", so a number and a text with the same digits stay
    // distinguishable.
    json out = json::object();
    for (const auto& e : app_.store().entries()) {
      if (e.isText)
        out[e.key] = {{"text", e.text}};
      else
        out[e.key] = {{"int", e.intValue}};
    }
    return {{"prefs", out}};
  }
  if (name == "prefs.set") {
    const std::string key = needString(cmd, "key");
    if (auto i = cmd.find("int"); i != cmd.end()) {
      if (!i->is_number_integer() && !i->is_number_unsigned()) refuse("\"int\" must be an integer");
      // Large unsigned values are caught before the signed conversion: 18446744073709551615 would
      // become -1 and pass the range test below. When both "int" and "text" are given, "int" is
      // used.
      if (i->is_number_unsigned() && i->get<uint64_t>() > 2147483647u)
        refuse("\"int\" is out of the 32-bit range");
      const int64_t v = i->get<int64_t>();
      if (v < INT32_MIN || v > INT32_MAX) refuse("\"int\" is out of the 32-bit range");
      app_.store().setInt(key, static_cast<int>(v));
    } else if (auto t = cmd.find("text"); t != cmd.end()) {
      if (!t->is_string()) refuse("\"text\" must be a text");
      app_.store().setString(key, t->get<std::string>());
    } else {
      refuse("give \"int\" or \"text\"");
    }
    return json::object();
  }
  if (name == "prefs.delete") {
    // Clears the whole store; the command takes no key.
    app_.store().deleteAll();
    return json::object();
  }
  if (name == "host.calls") {
    json calls = json::array();
    for (const auto& c : app_.host().calls())
      calls.push_back({{"method", c.method}, {"args", c.args}});
    return {{"calls", calls}};
  }
  if (name == "host.send") {
    const std::string method = needString(cmd, "method");
    std::string arg;
    if (cmd.contains("arg")) arg = needString(cmd, "arg");
    // Without "object" the message goes to the app services object named in the options, and
    // without "arg" it carries an empty text.
    std::string object = app_.options().appServicesObject;
    if (cmd.contains("object")) object = needString(cmd, "object");
    app_.host().send(object, method, arg);
    return json::object();
  }
  if (name == "log") {
    size_t since = 0;
    if (auto s = cmd.find("since"); s != cmd.end()) {
      if (!s->is_number_unsigned()) refuse("\"since\" must be an integer >= 0");
      since = s->get<size_t>();
    }
    json lines = json::array();
    for (const auto& l : w.log().since(since))
      lines.push_back({{"level", l.level == LogLevel::Error ? "error" : "info"}, {"text", l.text}});
    // "next" is the log's current size, for use as "since" in a later command: after 40 lines it
    // is 40, so the lines already read are not asked for again.
    return {{"lines", lines}, {"next", w.log().size()}};
  }
  if (name == "screen") {
    json texts = json::array(), buttons = json::array();
    for (SceneObject* o : w.objects()) {
      // Reports what is on screen: hidden objects, disabled texts and buttons that cannot be
      // clicked are left out. The paths can be used as selectors for "click".
      if (!isShown(*o)) continue;
      for (auto* t : o->getComponents<Text>()) {
        if (!t->enabled()) continue;
        json entry = {{"path", o->path()}, {"text", t->shownText()}};
        // The raw text is added only when it differs from what is displayed.
        if (t->shownText() != t->text) entry["markup"] = t->text;
        texts.push_back(entry);
      }
      for (auto* b : o->getComponents<Button>())
        if (b->clickable()) buttons.push_back({{"path", o->path()}, {"label", b->label()}});
    }
    return {{"texts", texts}, {"buttons", buttons}};
  }
  if (name == "quit") {
    // Only sets a flag, so this command is still answered like the others.
    quit_ = true;
    return json::object();
  }
  refuse("unknown command \"" + name + "\"");
}

}  // namespace horde
