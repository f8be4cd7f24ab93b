// JSON document -> Scene. Every check names the JSON path of what it rejects.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "scene/json_text.h"
#include "scene/scene_json.h"

namespace vh::scene {

namespace {

using Json = nlohmann::ordered_json;

// Thrown by Fail and turned into an error line by SceneFromJson. An empty path stands for the
// root, and the line then leaves the path part out.
struct ReadError {
  std::string at;
  std::string what;
};

// Where a value stands in the document: its JSON path, spelt out only for
// an error line, since a large scene has millions of places and shows none.
// A place points at its parent's, so it lives no longer than that one.
class At {
 public:
  At() = default;  // the root
  At(const At& parent, const char* key) : parent_(&parent), key_(key) {}
  At(const At& parent, std::size_t index) : parent_(&parent), index_(index) {}

  // Recurses up to the root and appends on the way back: key "materials", element 2, key
  // "shaders", element 0 gives "materials[2].shaders[0]". The first key gets no dot in front.
  std::string text() const {
    if (parent_ == nullptr) {
      return {};
    }
    std::string at = parent_->text();
    if (key_ == nullptr) {
      return at + "[" + std::to_string(index_) + "]";
    }
    return at.empty() ? std::string(key_) : at + "." + key_;
  }

 private:
  const At* parent_ = nullptr;
  // Only the pointer is kept, so a key must outlive the place; the callers here pass string
  // literals.
  const char* key_ = nullptr;  // none: an element
  std::size_t index_ = 0;
};

[[noreturn]] void Fail(const std::string& where, std::string what) {
  throw ReadError{where, std::move(what)};
}

[[noreturn]] void Fail(const At& at, std::string what) {
  Fail(at.text(), std::move(what));
}

At Member(const At& at, const char* key) {
  return At(at, key);
}

At Element(const At& at, std::size_t i) {
  return At(at, i);
}

// The path of target inside root, found again for an error line.
bool FindPath(const Json& root, const Json* target, std::string& path) {
  // Compares addresses, not contents, so an equal value elsewhere in the document is not mistaken
  // for the target.
  if (&root == target) {
    return true;
  }
  // One buffer serves the whole search: each step appends its key or index, and cutting back to
  // this length undoes it when the branch does not hold the target.
  const std::size_t length = path.size();
  if (root.is_object()) {
    for (const auto& item : root.items()) {
      path += (path.empty() ? "" : ".") + item.key();
      if (FindPath(item.value(), target, path)) {
        return true;
      }
      path.resize(length);
    }
  } else if (root.is_array()) {
    for (std::size_t i = 0; i < root.size(); ++i) {
      path += "[" + std::to_string(i) + "]";
      if (FindPath(root[i], target, path)) {
        return true;
      }
      path.resize(length);
    }
  }
  return false;
}

// Walks the document from the top until it meets the target, which is affordable once per failure
// but not per value. The root itself and a value that is not found both give an empty path.
std::string PathOf(const Json& root, const Json* target) {
  std::string path;
  return FindPath(root, target, path) ? path : std::string();
}

// The wanted text brings its own article to match KindOf, as in "expected an int32, got a string".
void Expect(bool ok, const Json& j, const At& at, const char* wanted) {
  if (!ok) {
    Fail(at, std::string("expected ") + wanted + ", got " + KindOf(j));
  }
}

// Rejects keys outside the allowed set: a misspelt key would otherwise drop
// the user's setting without a word.
void CheckKeys(const Json& object, const At& at, std::initializer_list<std::string_view> keys) {
  for (const auto& item : object.items()) {
    bool known = false;
    for (const std::string_view key : keys) {
      known = known || item.key() == key;
    }
    if (!known) {
      Fail(at, "unknown key " + QuoteForMessage(item.key()));
    }
  }
}

// Null means the key is absent. A key written with a JSON null still gives a pointer, so "name":
// null fails as a wrong type instead of counting as left out.
const Json* Optional(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The error names the object that lacks the key, since a missing member has no place of its own.
const Json& Required(const Json& object, const At& at, const char* key) {
  const Json* j = Optional(object, key);
  if (j == nullptr) {
    Fail(at, std::string("missing key '") + key + "'");
  }
  return *j;
}

// A number written with a fraction or exponent, such as 1.0, is a float to the JSON library and is
// refused here, even when its value is whole.
std::int32_t ReadInt32(const Json& j, const At& at) {
  Expect(j.is_number_integer(), j, at, "an int32");
  // Unsigned values count as integers too and need their own branch: read as a signed 64-bit
  // number, 18446744073709551615 would turn into -1 and pass the range check.
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      Fail(at, "int32 out of range: " + std::to_string(v));
    }
    return static_cast<std::int32_t>(v);
  }
  const auto v = j.get<std::int64_t>();
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    Fail(at, "int32 out of range: " + std::to_string(v));
  }
  return static_cast<std::int32_t>(v);
}

// JSON has no literal for infinities or NaN, so these three exact strings stand for them. Integers
// are accepted as well: 1 reads as 1.0.
double ReadFloat(const Json& j, const At& at) {
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "inf") {
      return std::numeric_limits<double>::infinity();
    }
    if (s == "-inf") {
      return -std::numeric_limits<double>::infinity();
    }
    if (s == "nan") {
      return std::numeric_limits<double>::quiet_NaN();
    }
    Fail(at, "expected a number, \"inf\", \"-inf\" or \"nan\", got " + QuoteForMessage(s));
  }
  Expect(j.is_number(), j, at, "a number");
  const double v = j.get<double>();
  // An infinity stored as a number is refused, so that one enters a scene only where the string
  // form asks for it.
  if (j.is_number_float() && std::isinf(v)) {
    Fail(at, "number out of range (write \"inf\" or \"-inf\" for an infinity)");
  }
  return v;
}

std::string ReadString(const Json& j, const At& at) {
  Expect(j.is_string(), j, at, "a string");
  return j.get<std::string>();
}

// Hands its argument back so that a check can wrap a lookup in one expression, as readKnot does
// for the colour.
const Json& ReadArray(const Json& j, const At& at) {
  Expect(j.is_array(), j, at, "an array");
  return j;
}

const Json& ReadObject(const Json& j, const At& at) {
  Expect(j.is_object(), j, at, "an object");
  return j;
}

// Builds the scene in one pass while noting where references are defined and linked, and checks
// those notes at the end. The notes are not cleared between reads, so an instance serves one
// document. It refers to the caller's facts and to the document, and both must outlive it.
class Reader {
 public:
  explicit Reader(const ParameterFacts& facts) : resolve_(facts.id), typeOf_(facts.type) {}

  Scene read(const Json& root) {
    try {
      return readScene(root);
    } catch (const ReadError&) {
      // A second use of a reference read before the fault is met first by a
      // reader that takes them one at a time.
      refuseSecondUse();
      // Reached only when no reference was used twice; otherwise the duplicate's error has already
      // replaced this one. If shaders 0 and 1 share a reference and shader 2 has a bad type, the
      // duplicate is what gets reported.
      throw;
    }
  }

 private:
  Scene readScene(const Json& root) {
    // Set before the first check that can throw, because the failure path in read may need the
    // root to spell out paths.
    root_ = &root;
    const At top;
    ReadObject(root, top);
    CheckKeys(root, top,
              {"format", "version", "renderSettings", "activeRenderSettings", "materials"});
    const Json& format = Required(root, top, "format");
    // The kind is tested first because get_ref throws on a value that is not a string; a number
    // here thus gets the same message as a wrong name.
    if (!format.is_string() || format.get_ref<const std::string&>() != kSceneFormat) {
      Fail("format", std::string("not a scene file (expected \"") + kSceneFormat + "\")");
    }
    const std::int32_t version = ReadInt32(Required(root, top, "version"), At(top, "version"));
    if (version != kSceneVersion) {
      Fail("version", "unsupported version " + std::to_string(version) + " (this host reads " +
                          std::to_string(kSceneVersion) + ")");
    }
    Scene scene;
    const At settingsAt(top, "renderSettings");
    const Json& settings = ReadArray(Required(root, top, "renderSettings"), settingsAt);
    // A non-empty list makes the default active index 0 valid and keeps size() - 1 in the range
    // message below from wrapping around.
    if (settings.empty()) {
      Fail("renderSettings", "a scene needs at least one render setting");
    }
    for (std::size_t i = 0; i < settings.size(); ++i) {
      scene.renderSettings.push_back(readRenderSettings(settings[i], Element(settingsAt, i)));
    }
    if (const Json* active = Optional(root, "activeRenderSettings")) {
      const std::int32_t index = ReadInt32(*active, At(top, "activeRenderSettings"));
      // With two render settings 0 and 1 pass, while 2 fails with "index 2 is not in 0 to 1". The
      // sign is tested before the cast to an unsigned type.
      if (index < 0 || static_cast<std::size_t>(index) >= settings.size()) {
        Fail("activeRenderSettings", "index " + std::to_string(index) + " is not in 0 to " +
                                         std::to_string(settings.size() - 1));
      }
      scene.activeRenderSettings = static_cast<std::size_t>(index);
    }
    if (const Json* materials = Optional(root, "materials")) {
      const At materialsAt(top, "materials");
      ReadArray(*materials, materialsAt);
      for (std::size_t i = 0; i < materials->size(); ++i) {
        scene.materials.push_back(readMaterial((*materials)[i], Element(materialsAt, i)));
      }
    }
    // Must come before the link check, which searches the sorted list filled here. Both wait until
    // all shaders are read, so a link may name a shader that stands later in the document, under
    // another material or deeper down.
    refuseSecondUse();
    // Links are held in reading order, so the first unresolved one is reported. Those from render
    // settings, layers and gradient settings are among them.
    for (const auto& [reference, value] : links_) {
      if (!isDefined(reference)) {
        Fail(PathOf(root, value), "link to unknown reference " + QuoteForMessage(reference));
      }
    }
    return scene;
  }

  // Which names an entry of a list may use.
  enum class Names { VaporaParameters, None };

  RenderSettings readRenderSettings(const Json& j, const At& at) {
    ReadObject(j, at);
    CheckKeys(j, at, {"name", "parameters"});
    RenderSettings settings;
    if (const Json* name = Optional(j, "name")) {
      settings.name = ReadString(*name, Member(at, "name"));
    }
    settings.parameters = readParameters(j, at, Names::None);
    return settings;
  }

  Material readMaterial(const Json& j, const At& at) {
    ReadObject(j, at);
    CheckKeys(j, at, {"type", "name", "parameters", "shaders"});
    Material material;
    if (const Json* type = Optional(j, "type")) {
      material.type = ReadInt32(*type, Member(at, "type"));
    }
    if (const Json* name = Optional(j, "name")) {
      material.name = ReadString(*name, Member(at, "name"));
    }
    material.parameters = readParameters(j, at, Names::None);
    material.shaders = readShaders(j, at, 1);
    return material;
  }

  // depth is the level of the shaders in this list: 1 for a material's "shaders", 2 and up for
  // "children". It recurses through readShader, which asks for the next level.
  std::vector<ShaderNode> readShaders(const Json& owner, const At& at, int depth) {
    std::vector<ShaderNode> shaders;
    const char* key = depth == 1 ? "shaders" : "children";
    const Json* list = Optional(owner, key);
    if (list == nullptr) {
      return shaders;
    }
    const At listAt = Member(at, key);
    ReadArray(*list, listAt);
    // Only a list with something in it counts: a shader at level 32 may carry an empty "children",
    // but one child there is refused before it is read.
    if (!list->empty() && depth > kMaxShaderDepth) {
      Fail(listAt, "shaders nested deeper than " + std::to_string(kMaxShaderDepth) + " levels");
    }
    // At once: a list of many shaders grown by doubling moves megabytes.
    shaders.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
      shaders.push_back(readShader((*list)[i], Element(listAt, i), depth));
    }
    return shaders;
  }

  ShaderNode readShader(const Json& j, const At& at, int depth) {
    ReadObject(j, at);
    CheckKeys(j, at, {"ref", "type", "name", "parameters", "layers", "children"});
    ShaderNode node;
    const At refAt = Member(at, "ref");
    const Json& ref = Required(j, at, "ref");
    node.reference = ReadString(ref, refAt);
    if (node.reference.empty()) {
      Fail(refAt, "a reference cannot be empty");
    }
    // Keeps the address of the value, so the document must not change while the reader runs.
    // Noting it before the rest of the node puts a parent ahead of its children, and leaves the
    // reference on record if a later part of the node fails.
    defined_.push_back(&ref);
    // The type has to be known before the parameters are read, since it decides whether their
    // entries may go by name.
    node.type = ReadInt32(Required(j, at, "type"), Member(at, "type"));
    if (const Json* name = Optional(j, "name")) {
      node.name = ReadString(*name, Member(at, "name"));
    }
    node.parameters = readParameters(
        j, at, node.type == kVaporaShaderType ? Names::VaporaParameters : Names::None);
    if (const Json* layers = Optional(j, "layers")) {
      const At layersAt = Member(at, "layers");
      ReadArray(*layers, layersAt);
      for (std::size_t i = 0; i < layers->size(); ++i) {
        node.layers.push_back(readLayer((*layers)[i], Element(layersAt, i)));
      }
    }
    node.children = readShaders(j, at, depth + 1);
    return node;
  }

  Layer readLayer(const Json& j, const At& at) {
    ReadObject(j, at);
    CheckKeys(j, at, {"kind", "parameters"});
    Layer layer;
    layer.kind = ReadInt32(Required(j, at, "kind"), Member(at, "kind"));
    layer.parameters = readParameters(j, at, Names::None);
    return layer;
  }

  // Also reads a gradient's "settings", with inGradient set. That flag refuses a gradient inside
  // those settings, which ends the recursion from parameters to gradient to settings after one
  // level.
  ParameterList readParameters(const Json& owner, const At& at, Names names,
                               const char* key = "parameters", bool inGradient = false) {
    ParameterList list;
    const Json* entries = Optional(owner, key);
    if (entries == nullptr) {
      return list;
    }
    const At listAt = Member(at, key);
    ReadArray(*entries, listAt);
    // Maps each id to its index in the file, for the message. With id 1002 at entries 0 and 3,
    // entry 3 is refused and points back to entry 0; without this check set would quietly replace
    // the earlier value. Ids are compared after names are resolved, so a name and a number for the
    // same parameter collide too.
    std::map<std::int32_t, std::size_t> seen;
    std::vector<Parameter> read;
    read.reserve(entries->size());
    for (std::size_t i = 0; i < entries->size(); ++i) {
      const At entryAt = Element(listAt, i);
      Parameter parameter = readParameter((*entries)[i], entryAt, names, inGradient);
      if (const auto [it, fresh] = seen.emplace(parameter.id, i); !fresh) {
        Fail(entryAt, "duplicate parameter id " + std::to_string(parameter.id) + " (also at " +
                          Element(listAt, it->second).text() + ")");
      }
      read.push_back(std::move(parameter));
    }
    // In ascending order every entry joins the list at its end, so a long
    // list in any order costs no more than sorting it.
    std::sort(read.begin(), read.end(),
              [](const Parameter& a, const Parameter& b) { return a.id < b.id; });
    for (Parameter& parameter : read) {
      list.set(std::move(parameter));
    }
    return list;
  }

  // An id alone is taken as it is, and a name alone must resolve. When both are given the id wins,
  // unless the name resolves to a different one, which is an error. A name must be a string even
  // where it is otherwise ignored.
  std::int32_t readId(const Json& j, const At& at, Names names) {
    const Json* id = Optional(j, "id");
    const Json* name = Optional(j, "name");
    std::optional<std::int32_t> byId;
    if (id != nullptr) {
      byId = ReadInt32(*id, Member(at, "id"));
    }
    if (name == nullptr) {
      if (!byId) {
        Fail(at, "an entry needs an 'id' or a 'name'");
      }
      return *byId;
    }
    const At nameAt = Member(at, "name");
    const std::string text = ReadString(*name, nameAt);
    if (names == Names::None) {
      if (!byId) {
        Fail(nameAt, "names are only known for Vapora shader parameters; give an 'id'");
      }
      return *byId;
    }
    // An empty lookup makes every name unknown: an entry with an id still loads, one with a name
    // alone fails.
    const std::optional<std::int32_t> byName = resolve_ ? resolve_(text) : std::nullopt;
    if (byId && byName && *byId != *byName) {
      Fail(at, "name " + QuoteForMessage(text) + " is id " + std::to_string(*byName) + ", not " +
                   std::to_string(*byId));
    }
    if (byId) {
      return *byId;  // an id with a name from another resource version still loads
    }
    if (!byName) {
      Fail(nameAt, "unknown parameter name " + QuoteForMessage(text));
    }
    return *byName;
  }

  // The order matters: the id is needed to look up the described type, and the type decides how
  // the value is read.
  Parameter readParameter(const Json& j, const At& at, Names names, bool inGradient) {
    ReadObject(j, at);
    CheckKeys(j, at, {"id", "name", "type", "value"});
    Parameter parameter;
    parameter.id = readId(j, at, names);
    const At typeAt = Member(at, "type");
    // The resources fix a Vapora parameter's type: it may be left out, and
    // another one is refused rather than ignored by the node.
    const char* described = nullptr;
    if (names == Names::VaporaParameters && typeOf_) {
      if (const std::optional<ValueType> t = typeOf_(parameter.id)) {
        described = TypeName(*t);
      }
    }
    const Json* given = Optional(j, "type");
    // Past this check at least one of the two is set, which the next line relies on: building a
    // string from a null pointer would be undefined.
    if (given == nullptr && described == nullptr) {
      Fail(at, "missing key 'type'");
    }
    const std::string type = given ? ReadString(*given, typeAt) : described;
    if (described != nullptr && type != described) {
      // Where a name is present, readId has already checked that it is a string, so it can be read
      // here without another test.
      const Json* name = Optional(j, "name");
      Fail(typeAt, (name ? QuoteForMessage(name->get<std::string>()) + " (" +
                               std::to_string(parameter.id) + ")"
                         : "parameter " + std::to_string(parameter.id)) +
                       " is of type " + described + ", not " + QuoteForMessage(type));
    }
    const At valueAt = Member(at, "value");
    const Json& value = Required(j, at, "value");
    // Each branch names the alternative it stores. Parameter::type() is derived from the variant's
    // index, so a double, an int32 and a bool must not slip into one another through a conversion.
    if (type == "float") {
      parameter.value.emplace<double>(ReadFloat(value, valueAt));
    } else if (type == "int32") {
      parameter.value.emplace<std::int32_t>(ReadInt32(value, valueAt));
    } else if (type == "bool") {
      Expect(value.is_boolean(), value, valueAt, "a bool");
      parameter.value.emplace<bool>(value.get<bool>());
    } else if (type == "string") {
      parameter.value.emplace<std::string>(ReadString(value, valueAt));
    } else if (type == "link") {
      parameter.value.emplace<Link>(readLink(value, valueAt));
    } else if (type == "gradient") {
      // The fault is placed at "type" and raised before the value is looked into, so nested
      // gradients are never descended into.
      if (inGradient) {
        Fail(typeAt, "a gradient's settings cannot hold a gradient");
      }
      parameter.value.emplace<Gradient>(readGradient(value, valueAt));
    } else {
      Fail(typeAt, "unknown type " + QuoteForMessage(type) +
                       " (use float, int32, bool, string, link or gradient)");
    }
    return parameter;
  }

  Link readLink(const Json& j, const At& at) {
    // Null is the one spelling of an empty link. It is not noted in links_, so nothing is looked
    // up for it later.
    if (j.is_null()) {
      return {};
    }
    Expect(j.is_string(), j, at, "a reference or null");
    Link link{j.get<std::string>()};
    if (link.reference.empty()) {
      Fail(at, "an empty reference (write null for an empty link)");
    }
    // Whether the reference exists cannot be told yet, as its shader may still be unread. The
    // address of the value lets the final check find the path again.
    links_.emplace_back(link.reference, &j);
    return link;
  }

  // Both keys may be left out, so {} is a gradient without settings or knots. Knots stay in file
  // order and are not sorted by position.
  Gradient readGradient(const Json& j, const At& at) {
    ReadObject(j, at);
    CheckKeys(j, at, {"settings", "knots"});
    Gradient gradient;
    gradient.settings = readParameters(j, at, Names::None, "settings", true);
    if (const Json* knots = Optional(j, "knots")) {
      const At knotsAt = Member(at, "knots");
      ReadArray(*knots, knotsAt);
      gradient.knots.reserve(knots->size());
      for (std::size_t i = 0; i < knots->size(); ++i) {
        gradient.knots.push_back(readKnot((*knots)[i], Element(knotsAt, i)));
      }
    }
    return gradient;
  }

  // Position and colour are required. The other keys fall back on GradientKnot's initial values:
  // brightness 1.0, bias 0.5, index 0 and interpolation 2.
  static GradientKnot readKnot(const Json& j, const At& at) {
    ReadObject(j, at);
    CheckKeys(j, at, {"position", "color", "brightness", "bias", "index", "interpolation"});
    GradientKnot knot;
    knot.position = ReadFloat(Required(j, at, "position"), Member(at, "position"));
    const At colorAt = Member(at, "color");
    const Json& color = ReadArray(Required(j, at, "color"), colorAt);
    // Checked before the elements are taken, since indexing a constant array past its end is
    // undefined in the JSON library.
    if (color.size() != 3) {
      Fail(colorAt, "expected 3 components r, g, b, got " + std::to_string(color.size()));
    }
    knot.r = ReadFloat(color[0], Element(colorAt, 0));
    knot.g = ReadFloat(color[1], Element(colorAt, 1));
    knot.b = ReadFloat(color[2], Element(colorAt, 2));
    if (const Json* v = Optional(j, "brightness")) {
      knot.brightness = ReadFloat(*v, Member(at, "brightness"));
    }
    if (const Json* v = Optional(j, "bias")) {
      knot.bias = ReadFloat(*v, Member(at, "bias"));
    }
    if (const Json* v = Optional(j, "index")) {
      knot.index = ReadInt32(*v, Member(at, "index"));
    }
    if (const Json* v = Optional(j, "interpolation")) {
      knot.interpolation = ReadInt32(*v, Member(at, "interpolation"));
    }
    return knot;
  }

  // Any order serves both the check and the lookups; lengths first spare
  // most comparisons of the text.
  static bool Before(std::string_view a, std::string_view b) {
    // Shorter text comes first, so "b" stands before "aa". This must stay the same order as the
    // sort in refuseSecondUse, or the binary search would miss references that exist.
    return a.size() != b.size() ? a.size() < b.size() : a.compare(b) < 0;
  }

  // The earliest second use of a reference, named with its first use.
  void refuseSecondUse() {
    // The text is a view of the document's own string, so nothing is copied for sorting; the index
    // is the position in reading order.
    struct Use {
      std::string_view text;
      std::size_t index;
    };
    std::vector<Use> uses;
    uses.reserve(defined_.size());
    for (std::size_t i = 0; i < defined_.size(); ++i) {
      uses.push_back({defined_[i]->get_ref<const std::string&>(), i});
    }
    // Orders by length, then text, then reading order. The last key makes the uses of one
    // reference stand next to each other with the earliest first, which the scan below depends on.
    std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) {
      if (a.text.size() != b.text.size()) {
        return a.text.size() < b.text.size();
      }
      const int order = a.text.compare(b.text);
      return order != 0 ? order < 0 : a.index < b.index;
    });
    // Each use after the first stands behind an earlier one; the earliest
    // of them all is a group's second, right behind its first.
    std::size_t second = defined_.size();
    std::size_t first = 0;
    // For the references a, b, b, a the sorted indices are 0, 3, 1, 2. The pair 0, 3 sets second
    // to 3, then the pair 1, 2 lowers it to 2 with first at 1, so the repeated b is reported
    // although a was used before it.
    for (std::size_t i = 1; i < uses.size(); ++i) {
      if (uses[i].index < second && uses[i].text == uses[i - 1].text) {
        second = uses[i].index;
        first = uses[i - 1].index;
      }
    }
    if (second != defined_.size()) {
      Fail(PathOf(*root_, defined_[second]),
           "duplicate reference " +
               QuoteForMessage(defined_[second]->get_ref<const std::string&>()) + " (first at " +
               PathOf(*root_, defined_[first]) + ")");
    }
    // Reached only without duplicates. The list is cleared because a failure after the regular
    // check, such as an unknown link, brings read here a second time.
    sortedReferences_.clear();
    sortedReferences_.reserve(uses.size());
    for (const Use& use : uses) {
      sortedReferences_.push_back(use.text);
    }
  }

  // Meaningful only after refuseSecondUse has filled the list; before that it answers false for
  // everything.
  bool isDefined(std::string_view reference) const {
    return std::binary_search(sortedReferences_.begin(), sortedReferences_.end(), reference,
                              Before);
  }

  // These refer to the caller's ParameterFacts instead of copying its functions. A temporary one
  // is enough when it lasts through the call to read, as in the overload that takes a NameToId.
  const NameToId& resolve_;
  const IdToType& typeOf_;
  // Where each reference is defined and used, as the document's values: the
  // places are found again only for an error line.
  const Json* root_ = nullptr;
  // Each shader's "ref" in reading order, checked for a second use all at
  // once: sorting them once costs a fraction of a tree built one by one.
  std::vector<const Json*> defined_;
  // Views into the document's strings, sorted in the order of Before.
  std::vector<std::string_view> sortedReferences_;  // once checked
  std::vector<std::pair<std::string, const Json*>> links_;
};

}  // namespace

// These are the words readParameter compares a type against, so the two must change together. The
// results are literals that a caller may keep as pointers. The return after the switch covers a
// value outside the enumeration.
const char* TypeName(ValueType type) {
  switch (type) {
    case ValueType::Float:
      return "float";
    case ValueType::Int32:
      return "int32";
    case ValueType::Bool:
      return "bool";
    case ValueType::String:
      return "string";
    case ValueType::Link:
      return "link";
    case ValueType::Gradient:
      return "gradient";
  }
  return "none";
}

std::optional<Scene> SceneFromJson(const Json& document, const NameToId& resolve,
                                   const std::string& source, std::string& error) {
  return SceneFromJson(document, ParameterFacts{resolve, nullptr}, source, error);
}

std::optional<Scene> SceneFromJson(const Json& document, const ParameterFacts& facts,
                                   const std::string& source, std::string& error) {
  try {
    // The exceptions raised while reading end here, and each handler turns its failure into one
    // line and an empty result. On success error is left as it was.
    return Reader(facts).read(document);
  } catch (const ReadError& e) {
    // Gives, for example, "a.json: materials[0].shaders[1].ref: a reference cannot be empty".
    // SaveScene passes "scene" as source and cuts that and the colon off the front, so each
    // handler has to begin the line in this way.
    error = source + ": " + (e.at.empty() ? "" : e.at + ": ") + e.what;
  } catch (const std::bad_alloc&) {
    // This handler stands before the one for std::exception, which is its base class and would
    // otherwise take it.
    error = source + ": out of memory";
  } catch (const std::exception& e) {
    // Covers what the JSON library or a lookup function throws. Such text may hold line breaks,
    // which would spoil the promise of a single line.
    error = source + ": " + OneLine(e.what());
  }
  return std::nullopt;
}

}  // namespace vh::scene
