#include "alpha_channel.h"

#include "host_ids.h"
#include "lib_layershader.h"
#include "maxon/hashmap.h"

namespace vapora {

using namespace cinema;

namespace {

// How many layer shaders a search keeps track of in place, asking the host
// for no memory: more than any scene a user builds nests. Its path is never
// longer than the layer shaders it has entered, so both fill together.
constexpr Int kInPlace = 16;

// A list whose first entries live in place, the rest in host memory: the
// path of the search below.
template <typename T>
class SmallList {
 public:
  Int GetCount() const { return count; }
  T& operator[](Int i) { return i < kInPlace ? inlineItems[i] : more[i - kInPlace]; }
  const T& operator[](Int i) const { return i < kInPlace ? inlineItems[i] : more[i - kInPlace]; }

  maxon::Result<void> Push(const T& item) {
    iferr_scope;
    if (count < kInPlace) {
      inlineItems[count] = item;
    } else if (count - kInPlace < more.GetCount()) {
      more[count - kInPlace] = item;
    } else {
      more.Append(item) iferr_return;
    }
    count = count + 1;
    return maxon::OK;
  }
  void Pop() { count = count - 1; }

 private:
  T inlineItems[kInPlace] = {};
  Int count = 0;
  maxon::BaseArray<T> more;
};

// The layer shaders a search has entered: the first few in place, compared
// one by one; the rest in a hash set, so that a scene of very many costs
// time linear in their number.
class EnteredShaders {
 public:
  // Whether shader is new to the set, which then holds it; an error when
  // there is no memory to keep it.
  maxon::Result<Bool> Enter(const BaseList2D* shader) {
    iferr_scope;
    for (Int i = 0; i < inPlaceCount; ++i) {
      if (inPlace[i] == shader) {
        return false;
      }
    }
    if (inPlaceCount < kInPlace) {
      inPlace[inPlaceCount] = shader;
      inPlaceCount = inPlaceCount + 1;
      return true;
    }
    Bool added = false;
    more.Insert(shader, added) iferr_return;
    return added;
  }

 private:
  const BaseList2D* inPlace[kInPlace] = {};
  Int inPlaceCount = 0;
  maxon::HashSet<const BaseList2D*> more;
};

enum class Search { Found, NotFound, OutOfMemory };

// The node linked by a shader layer, or nullptr for any other layer or an
// unresolvable link.
BaseList2D* ResolveShaderLayer(LayerShaderLayer* layer, BaseDocument* doc) {
  if (layer->GetType() != TypeShader) {
    return nullptr;
  }
  GeData value;
  if (!layer->GetParameter(LAYER_S_PARAM_SHADER_LINK, value)) {
    return nullptr;
  }
  // The parameter is an untyped pointer to the layer's link.
  const BaseLink* link = static_cast<const BaseLink*>(value.GetVoid());
  return link != nullptr ? link->GetLink(doc, 0) : nullptr;
}

// One layer shader being read: its document and the layer at hand.
struct LayerReading {
  BaseDocument* doc = nullptr;
  LayerShaderLayer* layer = nullptr;
};

// Depth first in layer order through a layer shader and every layer shader
// its layers link; the first linked node that matches wins. A layer shader
// this search has entered already is not entered again: in a circle it would
// never end, and a shared one holds no match, or the search would have ended
// in it. So every layer shader is read once however its links branch, and
// the depth of the nesting costs no stack.
template <typename Match>
Search FindInLayers(BaseShader* layerShader, const Match& match, BaseShader*& found) {
  EnteredShaders entered;
  SmallList<LayerReading> path;
  // Whether the shader was entered now: false for one entered before.
  const auto enter = [&](BaseShader* shader) -> maxon::Result<Bool> {
    iferr_scope;
    const Bool isNew = entered.Enter(shader) iferr_return;
    if (isNew) {
      BaseDocument* doc = shader->GetDocument();
      path.Push(LayerReading{doc, static_cast<LayerShader*>(shader)->GetFirstLayer()}) iferr_return;
    }
    return isNew;
  };

  iferr(enter(layerShader)) {
    // Unable to keep track, the search cannot know that it ends.
    return Search::OutOfMemory;
  }
  while (path.GetCount() > 0) {
    LayerReading& reading = path[path.GetCount() - 1];
    if (reading.layer == nullptr) {
      path.Pop();
      if (path.GetCount() > 0) {
        LayerReading& outer = path[path.GetCount() - 1];
        outer.layer = outer.layer->GetNext();
      }
      continue;
    }
    BaseList2D* linked = ResolveShaderLayer(reading.layer, reading.doc);
    if (linked != nullptr) {
      if (match(linked)) {
        found = static_cast<BaseShader*>(linked);
        return Search::Found;
      }
      if (linked->GetType() == kLayerShaderType) {
        const maxon::Result<Bool> entering = enter(static_cast<BaseShader*>(linked));
        if (entering.HasError()) {
          return Search::OutOfMemory;
        }
        if (entering.GetValue()) {
          continue;
        }
      }
    }
    reading.layer = reading.layer->GetNext();
  }
  return Search::NotFound;
}

// Whether node may sit anywhere inside the layer shader, at any depth and in
// any layer: also when the search ran out of memory, since the copy then
// must not free the layer shader.
Bool LayersMayHold(BaseShader* layerShader, const BaseShader* node) {
  BaseShader* found = nullptr;
  const auto isNode = [node](const BaseList2D* linked) { return linked == node; };
  return FindInLayers(layerShader, isNode, found) != Search::NotFound;
}

// Whether node sits in the shader lists below shader, at any depth.
Bool Holds(BaseShader* shader, BaseShader* node) {
  for (BaseShader* up = node->GetUp(); up != nullptr; up = up->GetUp()) {
    if (up == shader) {
      return true;
    }
  }
  return false;
}

BaseMaterial* StandardMaterialOf(BaseShader* node) {
  BaseList2D* owner = node->GetMain();
  return owner != nullptr && owner->GetType() == kStandardMaterialType
             ? static_cast<BaseMaterial*>(owner)
             : nullptr;
}

const BaseMaterial* StandardMaterialOf(const BaseShader* node) {
  const BaseList2D* owner = node->GetMain();
  return owner != nullptr && owner->GetType() == kStandardMaterialType
             ? static_cast<const BaseMaterial*>(owner)
             : nullptr;
}

}  // namespace

// Without the memory to track its way the search finds nothing.
BaseShader* FindVaporaInLayers(BaseShader* layerShader) {
  BaseShader* found = nullptr;
  const auto isVapora = [](const BaseList2D* linked) {
    return linked->GetType() == kVaporaShaderType;
  };
  return FindInLayers(layerShader, isVapora, found) == Search::Found ? found : nullptr;
}

Bool IsInAlphaChannel(const BaseShader* node) {
  // The editor asks with the node as const, and GetChannel has no const form;
  // looking a channel up changes nothing in the material.
  BaseMaterial* material = const_cast<BaseMaterial*>(StandardMaterialOf(node));
  BaseChannel* channel = material != nullptr ? material->GetChannel(CHANNEL_ALPHA) : nullptr;
  BaseShader* shader = channel != nullptr ? channel->GetShader() : nullptr;
  if (shader == nullptr) {
    return false;
  }
  const Int32 type = shader->GetType();
  if (type == kVaporaShaderType) {
    return shader == node;
  }
  if (type == kLayerShaderType) {
    return FindVaporaInLayers(shader) == node;
  }
  return false;
}

void CopyToAlphaChannel(BaseShader* node) {
  BaseMaterial* material = StandardMaterialOf(node);
  if (material == nullptr) {
    return;
  }
  BaseChannel* channel = material->GetChannel(CHANNEL_ALPHA);
  if (channel == nullptr) {
    return;
  }
  BaseShader* current = channel->GetShader();
  // Freeing the current shader would destroy this node while its own command
  // runs when the node is that shader or lies anywhere inside it: in its
  // shader lists, or in its layers, which a layer may also link.
  if (current != nullptr &&
      (current == node || Holds(current, node) ||
       (current->GetType() == kLayerShaderType && LayersMayHold(current, node)))) {
    return;
  }
  if (current != nullptr) {
    current->Remove();
    BaseShader::Free(current);
    RefreshMaterial(material);
  }

  BaseShader* clone = static_cast<BaseShader*>(node->GetClone(COPYFLAGS::NONE, nullptr));
  if (clone == nullptr) {
    return;
  }
  BaseContainer* data = material->GetDataInstance();
  if (data != nullptr) {
    data->SetLink(kMaterialAlphaShaderLink, clone);
  }
  material->InsertShader(clone, nullptr);
  if (data != nullptr) {
    data->SetBool(kMaterialAlphaEnable, true);
  }
  material->SetParameter(ConstDescID(DescLevel(kMaterialParam2008)), GeData(Int32(1)),
                         DESCFLAGS_SET::NONE);
  RefreshMaterial(material);
}

void RefreshMaterial(BaseMaterial* material) {
  material->Message(MSG_UPDATE, nullptr);
  material->Update(true, true);
  EventAdd(EVENT::NONE);
}

}  // namespace vapora
