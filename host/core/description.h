// Descriptions: the editor's view of a node type's parameters. Loading one
// turns the type's registered description into one description container
// per parameter, with these entries:
//   1  name (String, the label)          2  short name (String, what the editor shows)
//   3  data type (Int32, VH_DTYPE_*; gradients VH_CUSTOMDATA_GRADIENT)
//   4  enclosing group id (Int32, 0 at the top)
//   5  MIN, 6 MAX, 7 STEP, 9 MINSLIDER, 10 MAXSLIDER (Float, when given)
//   8  UNIT (String, e.g. "DEGREE", "PERCENT", "METER")
//   11 CUSTOMGUI (String)                12 number of cycle items (Int32)
//   13 HIDDEN (Bool, when flagged)       14 symbol (String, e.g. "VAPORA_SCALE")
//   1000 + i cycle item i's value (Int32), 2000 + i its label (String)
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/node.h"
#include "core/world.h"
#include "host_abi.h"

namespace vh::desc {
inline constexpr std::int32_t kName = 1;
inline constexpr std::int32_t kShortName = 2;
inline constexpr std::int32_t kType = 3;
inline constexpr std::int32_t kGroup = 4;
inline constexpr std::int32_t kMin = 5;
inline constexpr std::int32_t kMax = 6;
inline constexpr std::int32_t kStep = 7;
inline constexpr std::int32_t kUnit = 8;
inline constexpr std::int32_t kMinSlider = 9;
inline constexpr std::int32_t kMaxSlider = 10;
inline constexpr std::int32_t kCustomGui = 11;
inline constexpr std::int32_t kCycleCount = 12;
inline constexpr std::int32_t kHidden = 13;
inline constexpr std::int32_t kSymbol = 14;
inline constexpr std::int32_t kCycleValueBase = 1000;
inline constexpr std::int32_t kCycleLabelBase = 2000;
}  // namespace vh::desc

struct VhDescription {
  std::optional<VhDescId> single;  // the one parameter asked for, if any
  bool loaded = false;
  std::int32_t loadedType = 0;
  std::map<std::int32_t, VhContainer> parameters;  // by first-level id
  std::vector<std::int32_t> order;                 // file order
};

namespace vh {

// Fills description from the registered description of nodeType; false when
// the type has none.
bool LoadDescription(const World& world, VhDescription& description, std::int32_t nodeType);

// The description container of id's first level, NULL if none.
VhContainer* DescriptionParameter(VhDescription& description, const VhDescId& id);

// True when id's depth is at most whole's and every level id of id equals
// whole's level id at the same depth (data type and creator are not
// compared); position, if given, receives id's depth then. Depths outside
// 0 .. VH_DESCID_MAX_DEPTH are never part of anything.
bool IsPartOf(const VhDescId& id, const VhDescId& whole, std::int32_t* position);

VhDescId SingleLevelId(std::int32_t id, std::int32_t dtype = 0, std::int32_t creator = 0);

// One parameter as the editor shows it.
struct ParameterView {
  std::int32_t id = 0;
  std::int32_t dtype = 0;
  std::int32_t groupId = 0;
  std::string symbol;
  std::string name;   // entry 1
  std::string label;  // entry 2, the text next to the control
  bool enabled = true;
};

struct EditorView {
  bool callbackResult = false;            // what getDDescription answered
  std::int32_t flags = 0;                 // the description flags after the call
  bool loaded = false;                    // the description could be loaded
  std::vector<ParameterView> parameters;  // file order; only the asked one for a single id
};

// Runs the node's getDDescription (for the whole description, or only for
// single), then its getDEnabling for every parameter. A plug-in without a
// getDDescription callback gets the registered description loaded by the
// host; host nodes have no description.
EditorView DescribeNode(World& world, VhNode* node, const VhDescId* single = nullptr);

// The node's getDEnabling for one parameter (NULL callback: enabled).
bool ParameterEnabled(VhNode* node, const VhDescId& id, const VhContainer* itemDescription);

}  // namespace vh
