/*
 * Converts the parameter descriptions registered for a node type into containers keyed by numeric
 * entries, and builds the editor's view from them. For a plug-in shader the view starts with its
 * description callback, or with the registered description if it has none, then walks the
 * parameters in file order and asks for each one whether it is enabled. The order list and the
 * parameter map must name the same ids, since the walk looks up every listed id.
 */
#include "core/description.h"

#include <cstdlib>
#include <new>

namespace vh {
namespace {

std::int32_t DataType(res::ParamKind kind) {
  switch (kind) {
    case res::ParamKind::Group:
      return VH_DTYPE_GROUP;
    case res::ParamKind::Bool:
      return VH_DTYPE_BOOL;
    case res::ParamKind::Int32:
      return VH_DTYPE_INT32;
    case res::ParamKind::Float:
      return VH_DTYPE_FLOAT;
    case res::ParamKind::Gradient:
      return VH_CUSTOMDATA_GRADIENT;
    case res::ParamKind::Button:
      return VH_DTYPE_BUTTON;
    case res::ParamKind::String:
      return VH_DTYPE_STRING;
    case res::ParamKind::Link:
      return VH_DTYPE_LINK;
  }
  return VH_DTYPE_NONE;
}

// Stores nothing when the attribute is missing or does not start with a number, so readers can
// tell "no limit given" from a limit of 0.
void SetNumber(VhContainer& c, std::int32_t entry, const res::DescParam& p, const char* key) {
  const auto it = p.attributes.find(key);
  if (it == p.attributes.end()) {
    return;
  }
  char* end = nullptr;
  const double v = std::strtod(it->second.c_str(), &end);
  // strtod leaves end at the start when it converts nothing: "abc" adds no entry, while "10 cm"
  // gives 10.
  if (end != it->second.c_str()) {
    c.setFloat(entry, v);
  }
}

void SetText(VhContainer& c, std::int32_t entry, const res::DescParam& p, const char* key) {
  const auto it = p.attributes.find(key);
  if (it != p.attributes.end()) {
    c.setString(entry, it->second);
  }
}

VhContainer ParameterContainer(const res::DescParam& p) {
  VhContainer c;
  c.setString(desc::kName, p.label);
  c.setString(desc::kShortName, p.label);
  c.setInt32(desc::kType, DataType(p.kind));
  c.setInt32(desc::kGroup, p.groupId);
  c.setString(desc::kSymbol, p.symbol);
  SetNumber(c, desc::kMin, p, "MIN");
  SetNumber(c, desc::kMax, p, "MAX");
  SetNumber(c, desc::kStep, p, "STEP");
  SetNumber(c, desc::kMinSlider, p, "MINSLIDER");
  SetNumber(c, desc::kMaxSlider, p, "MAXSLIDER");
  SetText(c, desc::kUnit, p, "UNIT");
  SetText(c, desc::kCustomGui, p, "CUSTOMGUI");
  // Only the presence of the attribute counts; its value is not read.
  if (p.attributes.count("HIDDEN") != 0) {
    c.setBool(desc::kHidden, true);
  }
  // Item 2 goes to entries 1002 and 2002. The bases are 1000 apart, so a cycle of more than 1000
  // items would run its values into the labels.
  if (!p.cycle.empty()) {
    c.setInt32(desc::kCycleCount, static_cast<std::int32_t>(p.cycle.size()));
    for (std::size_t i = 0; i < p.cycle.size(); ++i) {
      const auto n = static_cast<std::int32_t>(i);
      c.setInt32(desc::kCycleValueBase + n, p.cycle[i].value);
      c.setString(desc::kCycleLabelBase + n, p.cycle[i].label);
    }
  }
  return c;
}

}  // namespace

VhDescId SingleLevelId(std::int32_t id, std::int32_t dtype, std::int32_t creator) {
  VhDescId d{};
  d.depth = 1;
  d.levels[0] = VhDescLevel{id, dtype, creator};
  return d;
}

// Replaces whatever parameters the description held, but leaves the single id asked for untouched.
// An unknown type returns before anything is cleared.
bool LoadDescription(const World& world, VhDescription& description, std::int32_t nodeType) {
  const auto it = world.descriptions.find(nodeType);
  if (it == world.descriptions.end()) {
    return false;
  }
  try {
    description.parameters.clear();
    description.order.clear();
    for (const res::DescParam& p : it->second.description.params) {
      // A repeated id keeps its first place in the order but takes the container of its last
      // occurrence, so the editor never lists it twice.
      if (description.parameters.count(p.id) == 0) {
        description.order.push_back(p.id);
      }
      description.parameters.insert_or_assign(p.id, ParameterContainer(p));
    }
    description.loaded = true;
    description.loadedType = nodeType;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

VhContainer* DescriptionParameter(VhDescription& description, const VhDescId& id) {
  if (id.depth < 1 || id.depth > VH_DESCID_MAX_DEPTH) {
    return nullptr;
  }
  const auto it = description.parameters.find(id.levels[0].id);
  return it != description.parameters.end() ? &it->second : nullptr;
}

// For example, {5} is part of {5, 2} and gives position 1, but {5, 2} is not part of {5}. An id of
// depth 0 is part of every whole of valid depth. position is left untouched when the answer is
// false.
bool IsPartOf(const VhDescId& id, const VhDescId& whole, std::int32_t* position) {
  if (id.depth < 0 || id.depth > VH_DESCID_MAX_DEPTH || whole.depth < 0 ||
      whole.depth > VH_DESCID_MAX_DEPTH || id.depth > whole.depth) {
    return false;
  }
  for (std::int32_t i = 0; i < id.depth; ++i) {
    if (id.levels[i].id != whole.levels[i].id) {
      return false;
    }
  }
  if (position != nullptr) {
    *position = id.depth;
  }
  return true;
}

bool ParameterEnabled(VhNode* node, const VhDescId& id, const VhContainer* itemDescription) {
  if (node == nullptr || node->kind != NodeKind::PluginShader) {
    return true;
  }
  auto* plugin = static_cast<PluginShaderNode*>(node);
  if (plugin->callbacks.getDEnabling == nullptr) {
    return true;
  }
  // Null when the node has no entry for the parameter, or when the id has no level at all; the
  // callback has to expect that.
  const VhValue* value = id.depth >= 1 ? node->data.find(id.levels[0].id) : nullptr;
  return plugin->callbacks.getDEnabling(plugin->instance, node, &id, value, 0, itemDescription) !=
         0;
}

// Anything but a plug-in shader gets an empty view.
EditorView DescribeNode(World& world, VhNode* node, const VhDescId* single) {
  EditorView view;
  if (node == nullptr || node->kind != NodeKind::PluginShader) {
    return view;
  }
  auto* plugin = static_cast<PluginShaderNode*>(node);
  VhDescription description;
  if (single != nullptr) {
    description.single = *single;
  }
  if (plugin->callbacks.getDDescription != nullptr) {
    view.callbackResult =
        plugin->callbacks.getDDescription(plugin->instance, node, &description, &view.flags) != 0;
  } else {
    LoadDescription(world, description, node->type);
  }
  view.loaded = description.loaded;
  for (const std::int32_t id : description.order) {
    VhDescId descId = SingleLevelId(id);
    // descId has one level, so asking for {5, 2} shows parameter 5, and asking for an id of depth
    // 0 shows nothing.
    if (single != nullptr && !IsPartOf(descId, *single, nullptr)) {
      continue;
    }
    const VhContainer& c = description.parameters.at(id);
    // The data type is filled in before ParameterEnabled, so that the callback receives it with
    // the id.
    descId.levels[0].dtype = c.getInt32(desc::kType);
    ParameterView p;
    p.id = id;
    p.dtype = descId.levels[0].dtype;
    p.groupId = c.getInt32(desc::kGroup);
    p.symbol = c.getString(desc::kSymbol);
    p.name = c.getString(desc::kName);
    p.label = c.getString(desc::kShortName);
    p.enabled = ParameterEnabled(node, descId, &c);
    view.parameters.push_back(std::move(p));
  }
  return view;
}

}  // namespace vh
