/*
 * Loads scene and template files and builds their objects in a World. A scene goes through two
 * steps: prepare reads, parses and checks the outline without touching a World, then build runs a
 * Builder over the parsed document. The Builder first creates all objects and sets plain fields,
 * and only then resolves references and runs the class checks, so a reference may point to an
 * object listed later. Copies and template references call back into loadTemplate, which can start
 * another Builder while the first is still at work. Failures surface as LoadError.
 */
#include "engine/data/scene_files.h"

#include <fstream>
#include <sstream>

#include "engine/data/json_value.h"
#include "engine/data/load_error.h"

namespace horde {

using nlohmann::json;

namespace {

// What prepareText hands to build. The Builder keeps pointers into `doc`, so it must stay alive
// and unchanged until references are resolved.
struct PreparedJson : PreparedScene {
  std::string label;
  json doc;
};

// `what` opens the error message. Binary mode keeps the bytes as they are on disk.
std::string readFile(const std::filesystem::path& f, const std::string& what) {
  std::ifstream in(f, std::ios::binary);
  if (!in) throw LoadError(what + ": cannot read " + f.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Deepest nesting of lists and objects a scene or template file may have: far beyond any real
// file, and well within what the recursive object builder can take on the stack.
constexpr int kMaxJsonDepth = 200;

// The depth is measured on the raw text, so a text that is too deep never becomes a document.
// Exactly 200 levels pass, 201 do not.
json parseJson(const std::string& text, const std::string& label) {
  if (jsonNestingDepth(text) > kMaxJsonDepth)
    throw LoadError(label + ": JSON nested deeper than " + std::to_string(kMaxJsonDepth) +
                    " levels");
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    // Not only syntax errors: a number too large for a double is an out_of_range error.
    throw LoadError(label + ": not valid JSON: " + e.what());
  }
}

// A file check that reports a link loop or an unreadable folder as "no file", never throws.
bool isFile(const std::filesystem::path& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}

// Builds the objects of one file; on error throws and the caller discards what was made.
class Builder {
 public:
  // One Builder serves one file. An empty templatePath selects scene rules; otherwise the
  // parentless object becomes the template registered under that path.
  Builder(World& w, SceneFiles& files, const ClassRegistry& classes, std::string label,
          std::string templatePath)
      : world_(w),
        files_(files),
        classes_(classes),
        label_(std::move(label)),
        templatePath_(std::move(templatePath)) {}

  // Creates one object and, by recursion, its children; a null parent marks a root. The order
  // matters: the object must exist before its path is known, and inherited components must be
  // counted before listed ones are added. In a scene, an object n levels down sits 2n + 1 brackets
  // deep, so the limit of 200 keeps n at 99 or less.
  SceneObject& object(const json& j, SceneObject* parent, const std::string& parentPath) {
    if (!j.is_object()) fail(parentPath, "an object must be a JSON object");
    const auto nameIt = j.find("name");
    std::string name;
    if (nameIt != j.end()) {
      if (!nameIt->is_string()) fail(parentPath, "\"name\" must be a text");
      name = nameIt->get<std::string>();
    } else if (!parent && !templatePath_.empty()) {
      // A template without a name takes the last part of its path: "FX/Corpse_hit" gives
      // "Corpse_hit".
      const size_t slash = templatePath_.rfind('/');
      name = slash == std::string::npos ? templatePath_ : templatePath_.substr(slash + 1);
    } else if (!j.contains("template")) {
      fail(parentPath, "an object needs a \"name\"");
    }
    static const char* kKeys[] = {"name",  "tag",        "active",   "position", "rotation",
                                  "scale", "components", "children", "template"};
    // Unknown keys are errors, so a misspelt "childern" is reported instead of silently dropping
    // the children.
    for (const auto& [key, v] : j.items()) {
      bool known = false;
      for (const char* k : kKeys) known |= key == k;
      if (!known) fail(joinPath(parentPath, name), "unknown key \"" + key + "\"");
    }

    SceneObject* o = nullptr;
    size_t inherited = 0;  // components a copy brought from its template
    if (auto t = j.find("template"); t != j.end()) {
      // A template may refer to other templates in its fields but not contain copies of them.
      if (!templatePath_.empty())
        fail(joinPath(parentPath, name), "a template cannot hold copies of templates");
      if (!t->is_string()) fail(joinPath(parentPath, name), "\"template\" must be a resource path");
      SceneObject* proto = templateOrFail(t->get<std::string>(), joinPath(parentPath, name));
      o = &world_.instantiate(*proto, parent);
      // Without a name in the file, the copy keeps the one instantiate gave it.
      if (!name.empty()) o->setName(name);
      inherited = o->components().size();
    } else if (!parent && !templatePath_.empty()) {
      // Registers the template before its contents are read, which is what lets a cycle of
      // references find it through findTemplate.
      o = &world_.createTemplate(templatePath_);
      o->setName(name);
    } else {
      o = &world_.createObject(name, parent);
    }
    // Uses the object's actual name, since `name` is empty for an unnamed copy.
    const std::string path = joinPath(parentPath, o->name());
    // A copy's own children are named by paths below it, like the objects written out.
    addPaths(*o, path);
    // Recorded before the fields below can fail, because buildTemplate finds the object to discard
    // through roots().
    if (!parent) roots_.push_back(o);

    if (auto t = j.find("tag"); t != j.end()) {
      if (!t->is_string()) fail(path, "\"tag\" must be a text");
      o->setTag(t->get<std::string>());
    }
    if (auto a = j.find("active"); a != j.end()) {
      if (!a->is_boolean()) fail(path, "\"active\" must be true or false");
      o->setActive(a->get<bool>());
    }
    // A missing key leaves the value alone, so a copy keeps its template's transform. No resolver
    // is needed for a Vec3.
    auto vec = [&](const char* key, auto setter) {
      auto it = j.find(key);
      if (it == j.end()) return;
      Value v;
      std::string err = valueFromJson(*it, {FieldKind::Vec3}, nullptr, v);
      if (!err.empty()) fail(path, std::string("\"") + key + "\": " + err);
      setter(v.as<glm::vec3>());
    };
    vec("position", [&](glm::vec3 p) { o->transform().setLocalPosition(p); });
    vec("rotation", [&](glm::vec3 r) { o->transform().setLocalEulerAngles(r); });
    vec("scale", [&](glm::vec3 s) { o->transform().setLocalScale(s); });

    if (auto cs = j.find("components"); cs != j.end()) {
      if (!cs->is_array()) fail(path, "\"components\" must be a list");
      for (const json& c : *cs) component(*o, c, path, inherited);
    }
    if (auto ch = j.find("children"); ch != j.end()) {
      if (!ch->is_array()) fail(path, "\"children\" must be a list");
      for (const json& c : *ch) object(c, o, path);
    }
    return *o;
  }

  // Sets the reference fields once every object of the file exists.
  void resolveReferences() {
    // Resolving may load a template with a Builder of its own; that one has its own refs_, so this
    // list does not change during the loop.
    for (const auto& p : refs_) {
      Value v;
      std::string err = valueFromJson(
          *p.value, p.field->type, [&](const json& r, std::string& e) { return reference(r, e); },
          v);
      SceneObject* o = p.object.get();
      if (!o) fail(p.path, "object vanished during loading");
      // Looked up again by index, which relies on components added since then not having shifted
      // the earlier ones.
      Component* c = o->components()[p.index].get();
      // The setter can refuse a value that converted well; its text is reported in the same way.
      if (err.empty()) err = p.field->set(*c, v);
      if (!err.empty()) fail(p.path, c->classInfo().name + "." + p.field->name + ": " + err);
    }
    // Every field is in place: each component the file listed answers its class's check.
    for (const auto& k : checks_) {
      // Runs after the whole reference loop, so a check can look at reference fields too.
      // Components a copy merely inherited, without being listed in this file, are not in checks_.
      SceneObject* o = k.object.get();
      if (!o) fail(k.path, "object vanished during loading");
      const Component& c = *o->components()[k.index];
      if (std::string err = c.classInfo().check(c); !err.empty())
        fail(k.path, c.classInfo().name + "." + err);
    }
  }

  const std::vector<SceneObject*>& roots() const { return roots_; }

 private:
  // A reference field waiting for resolveReferences. `field` points into the class's info and
  // `value` into the parsed document; both must outlive the Builder.
  struct PendingRef {
    ObjectRef object;
    size_t index;  // component index on the object
    const FieldInfo* field;
    const json* value;
    std::string path;
  };

  // Roots have no leading slash: "" and "Enemy" give "Enemy", then "Enemy" and "Gun" give
  // "Enemy/Gun".
  static std::string joinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
  }

  // Registers `o` and everything below it; the first object of a path wins.
  void addPaths(const SceneObject& o, const std::string& path) {
    // try_emplace keeps an existing entry, so with two roots named "Enemy", {"ref": "Enemy"} means
    // the one listed first.
    paths_.try_emplace(path, o.ref());
    for (const SceneObject* c : o.children()) addPaths(*c, path + "/" + c->name());
  }

  // Marked noreturn so that callers such as templateOrFail can end on it without returning a
  // value.
  [[noreturn]] void fail(const std::string& path, const std::string& what) const {
    throw LoadError(label_ + ": object '" + path + "': " + what);
  }

  // Loads a template for a copy. A LoadError from the template's file is thrown again with the
  // path of the object that asked for it, so the message names both places.
  SceneObject* templateOrFail(const std::string& path, const std::string& at) {
    if (auto problem = resourcePathProblem(path))
      fail(at, "template path " + quotedPath(path) + " " + *problem);
    try {
      if (SceneObject* t = files_.loadTemplate(world_, path)) return t;
    } catch (const LoadError& e) {
      fail(at, std::string("template \"") + path + "\" cannot be used: " + e.what());
    }
    fail(at, "missing template \"" + path + "\"");
  }

  // The resolver passed to valueFromJson. It reports through `err` instead of throwing, because
  // resolveReferences still has to add the class and field names. The object must have exactly one
  // key; "ref" looks only at paths of this file, including those inside copies.
  ObjectRef reference(const json& r, std::string& err) {
    if (r.size() == 1 && r.contains("ref") && r["ref"].is_string()) {
      auto it = paths_.find(r["ref"].get<std::string>());
      if (it == paths_.end()) {
        err = "no object at path \"" + r["ref"].get<std::string>() + "\" in this file";
        return {};
      }
      return it->second;
    }
    if (r.size() == 1 && r.contains("template") && r["template"].is_string()) {
      const std::string path = r["template"].get<std::string>();
      if (auto problem = resourcePathProblem(path)) {
        err = "template path " + quotedPath(path) + " " + *problem;
        return {};
      }
      try {
        if (SceneObject* t = files_.loadTemplate(world_, path)) return t->ref();
        err = "missing template \"" + path + "\"";
      } catch (const LoadError& e) {
        err = std::string("template \"") + path + "\" cannot be used: " + e.what();
      }
      return {};
    }
    err = "a reference is {\"ref\": \"path/of/object\"} or {\"template\": \"resource/path\"}";
    return {};
  }

  // Applies one entry of "components". Plain fields are set at once, while reference fields and
  // the class check are queued for resolveReferences.
  void component(SceneObject& o, const json& j, const std::string& path, size_t inherited) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
      fail(path, "a component needs a \"type\" text");
    const std::string type = j["type"].get<std::string>();
    const ClassInfo* info = classes_.find(type);
    if (!info) fail(path, "unknown component \"" + type + "\"");
    // On a copy of a template, a listed class the template has is overridden, not added; any
    // other listed component is added, even a second one of a class.
    Component* c = nullptr;
    // Only the first `inherited` components are searched. If the template brought A and B, a
    // listed B overrides that B, while C listed twice adds two. Classes are matched by the address
    // of their ClassInfo, so there must be one per class.
    for (size_t i = 0; i < inherited && !c; ++i)
      if (&o.components()[i]->classInfo() == info) c = o.components()[i].get();
    if (!c) c = &world_.addComponent(o, *info);
    // The position is searched for, as addComponent returns just the component. The queues store
    // it in place of a pointer.
    size_t index = 0;
    while (o.components()[index].get() != c) ++index;
    if (info->check) checks_.push_back({o.ref(), index, path});
    for (const auto& [key, v] : j.items()) {
      if (key == "type") continue;
      // Handled before the field lookup, so a class field called "enabled" could not be set from a
      // file.
      if (key == "enabled") {
        if (!v.is_boolean()) fail(path, type + ".enabled must be true or false");
        c->setEnabled(v.get<bool>());
        continue;
      }
      const FieldInfo* f = info->field(key);
      if (!f) fail(path, type + "." + key + ": unknown field");
      if (f->hidden) fail(path, type + "." + key + ": is set by code only");
      // A list is judged by its elements, so a list of references is deferred as a whole.
      const FieldKind k = f->type.kind == FieldKind::List ? f->type.element : f->type.kind;
      if (k == FieldKind::Object || k == FieldKind::Component) {
        // `v` refers to the element inside the document, not to a copy, so its address stays good
        // after this loop.
        refs_.push_back({o.ref(), index, f, &v, path});
        continue;
      }
      Value val;
      std::string err = valueFromJson(v, f->type, nullptr, val);
      if (err.empty()) err = f->set(*c, val);
      if (!err.empty()) fail(path, type + "." + key + ": " + err);
    }
  }

  World& world_;
  SceneFiles& files_;
  const ClassRegistry& classes_;
  std::string label_;
  std::string templatePath_;
  std::unordered_map<std::string, ObjectRef> paths_;
  std::vector<PendingRef> refs_;
  struct PendingCheck {
    ObjectRef object;
    size_t index;  // component index on the object
    std::string path;
  };
  std::vector<PendingCheck> checks_;
  // Parentless objects in file order; for a template this is the single object being built.
  std::vector<SceneObject*> roots_;
};

void checkSceneShape(const json& doc, const std::string& label) {
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
    throw LoadError(label + ": a scene file is {\"objects\": [...]}");
  for (const auto& [key, v] : doc.items())
    if (key != "objects") throw LoadError(label + ": unknown key \"" + key + "\"");
}

}  // namespace

// Reads the build order at once, so a missing or malformed build.json makes construction throw.
// Names are checked for form only; whether a scene's file exists is found out in prepare.
SceneFiles::SceneFiles(AssetRoot root, const ClassRegistry& classes)
    : root_(std::move(root)), classes_(classes) {
  const auto file = root_.root() / "scenes" / "build.json";
  const json doc = parseJson(readFile(file, "build order"), file.string());
  if (!doc.is_array()) throw LoadError(file.string() + ": expected a list of scene names");
  for (const auto& n : doc) {
    if (!n.is_string()) throw LoadError(file.string() + ": scene names must be texts");
    if (auto problem = resourcePathProblem(n.get<std::string>()))
      throw LoadError(file.string() + ": scene name " + quotedPath(n.get<std::string>()) + " " +
                      *problem);
    buildOrder_.push_back(n.get<std::string>());
  }
}

// `progress` is optional and atomic, so another thread can watch it: 0.5 once the text is read, 1
// once it is parsed. If parsing throws, it stays at 0.5.
std::unique_ptr<PreparedScene> SceneFiles::prepare(const std::string& name,
                                                   std::atomic<float>* progress) {
  const auto file = root_.file("scenes", name, ".json");
  if (!isFile(file)) throw LoadError("scene '" + name + "': no file " + file.string());
  const std::string text = readFile(file, "scene '" + name + "'");
  if (progress) progress->store(0.5f);
  auto p = prepareText(name, file.string(), text);
  if (progress) progress->store(1.0f);
  return p;
}

std::unique_ptr<PreparedScene> SceneFiles::prepareText(const std::string& name,
                                                       const std::string& label,
                                                       const std::string& text) const {
  auto p = std::make_unique<PreparedJson>();
  p->name = name;
  p->label = label;
  p->doc = parseJson(text, label);
  checkSceneShape(p->doc, label);
  return p;
}

// `scene` must come from prepare or prepareText, as the cast is not checked. Every root is created
// before references are resolved. Nothing is undone here on failure.
std::vector<SceneObject*> SceneFiles::build(World& world, PreparedScene& scene) {
  auto& p = static_cast<PreparedJson&>(scene);
  Builder b(world, *this, classes_, p.label, "");
  for (const json& o : p.doc["objects"]) b.object(o, nullptr, "");
  b.resolveReferences();
  return b.roots();
}

// A template the World already holds is returned without reading its file again.
SceneObject* SceneFiles::loadTemplate(World& world, std::string_view resourcePath) {
  const std::string path(resourcePath);
  if (SceneObject* t = world.findTemplate(path)) return t;
  const auto file = root_.file("templates", path, ".json");
  if (!isFile(file)) throw LoadError("template \"" + path + "\": no file " + file.string());
  return loadTemplateText(world, path, file.string(), readFile(file, "template \"" + path + "\""));
}

// The text is parsed before the World is asked, so bad JSON throws even when the template exists;
// good JSON for an existing path is then ignored.
SceneObject* SceneFiles::loadTemplateText(World& world, const std::string& path,
                                          const std::string& label, const std::string& text) {
  return buildTemplate(world, path, label, parseJson(text, label));
}

SceneObject* SceneFiles::buildTemplate(World& world, const std::string& path,
                                       const std::string& label, const json& doc) {
  if (auto problem = resourcePathProblem(path))
    throw LoadError("template path " + quotedPath(path) + " " + *problem);
  // A template that refers to itself (or a cycle of them) gets the object under construction.
  if (SceneObject* t = world.findTemplate(path)) return t;
  if (!doc.is_object() || !doc.contains("object") || doc.size() != 1)
    throw LoadError(label + ": a template file is {\"object\": {...}}");
  // Templates built while this one is (those it refers to) may point back at it: if it fails,
  // they go too, or they would keep a reference to the discarded object.
  const size_t builtBefore = built_.size();
  // depth_ counts buildTemplate calls in progress, and built_ lists inner templates finished since
  // the outermost began. If A refers to B, B ends with depth_ back at 1 and enters built_; once A
  // succeeds, depth_ reaches 0 and the list is cleared.
  ++depth_;
  Builder b(world, *this, classes_, label, path);
  SceneObject* root = nullptr;
  try {
    root = &b.object(doc["object"], nullptr, "");
    b.resolveReferences();
  } catch (...) {
    --depth_;
    // There is no root yet if the failure came before createTemplate.
    if (!b.roots().empty()) world.discardTemplate(*b.roots().front());
    // Newest first, and only those finished during this call. If A refers to B and then to a
    // failing C, C starts with builtBefore at 1 and spares B; the error then reaches A, whose
    // builtBefore is 0, and B goes as well.
    for (size_t i = built_.size(); i > builtBefore; --i)
      if (SceneObject* t = world.findTemplate(built_[i - 1])) world.discardTemplate(*t);
    built_.resize(builtBefore);
    throw;
  }
  // Once the outermost template stands, everything it pulled in stays.
  if (--depth_ == 0)
    built_.clear();
  else
    built_.push_back(path);
  return root;
}

}  // namespace horde
