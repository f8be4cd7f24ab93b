#include "alpha_channel.h"

#include "host_ids.h"

namespace {

// Layer shaders nest without a bound in principle; a cycle must not recurse forever.
constexpr Int32 kMaxLayerDepth = 256;

// The node linked by a shader layer, or nullptr for any other layer or an
// unresolvable link.
BaseList2D* ResolveShaderLayer(const LayerShaderLayer* layer, BaseDocument* doc) {
  if (layer->GetType() != static_cast<Int32>(LayerType::SHADER)) {
    return nullptr;
  }
  GeData value;
  if (!layer->GetParameter(kLayerShaderLink, value) || value.GetType() != DATATYPE_LINK) {
    return nullptr;
  }
  const BaseLink* link = value.GetBaseLink();
  return link != nullptr ? link->GetLink(doc, 0) : nullptr;
}

BaseShader* FindVapora(BaseShader* layerShader, Int32 depth) {
  if (depth > kMaxLayerDepth) {
    return nullptr;
  }
  BaseDocument* doc = layerShader->GetDocument();
  for (LayerShaderLayer* layer = static_cast<LayerShader*>(layerShader)->GetFirstLayer();
       layer != nullptr; layer = layer->GetNext()) {
    BaseList2D* linked = ResolveShaderLayer(layer, doc);
    if (linked == nullptr) {
      continue;
    }
    const Int32 type = linked->GetType();
    if (type == kVaporaShaderType) {
      return static_cast<BaseShader*>(linked);
    }
    if (type == kLayerShaderType) {
      BaseShader* found = FindVapora(static_cast<BaseShader*>(linked), depth + 1);
      if (found != nullptr && found->GetType() == kVaporaShaderType) {
        return found;
      }
    }
  }
  return nullptr;
}

// Whether node sits anywhere inside the layer shader, at any depth and in any layer.
Bool LayersContain(BaseShader* layerShader, const BaseShader* node, Int32 depth) {
  if (depth > kMaxLayerDepth) {
    return false;
  }
  BaseDocument* doc = layerShader->GetDocument();
  for (LayerShaderLayer* layer = static_cast<LayerShader*>(layerShader)->GetFirstLayer();
       layer != nullptr; layer = layer->GetNext()) {
    BaseList2D* linked = ResolveShaderLayer(layer, doc);
    if (linked == nullptr) {
      continue;
    }
    if (linked == node) {
      return true;
    }
    if (linked->GetType() == kLayerShaderType &&
        LayersContain(static_cast<BaseShader*>(linked), node, depth + 1)) {
      return true;
    }
  }
  return false;
}

BaseMaterial* StandardMaterialOf(const BaseShader* node) {
  BaseMaterial* owner = node->GetOwner();
  return owner != nullptr && owner->GetType() == kStandardMaterialType ? owner : nullptr;
}

}  // namespace

BaseShader* FindVaporaInLayers(BaseShader* layerShader) {
  return FindVapora(layerShader, 0);
}

Bool IsInAlphaChannel(BaseShader* node) {
  BaseMaterial* material = StandardMaterialOf(node);
  BaseChannel* channel = material != nullptr ? material->GetChannel(kAlphaChannel) : nullptr;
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
  BaseChannel* channel = material->GetChannel(kAlphaChannel);
  if (channel == nullptr) {
    return;
  }
  BaseShader* current = channel->GetShader();
  // Freeing the current shader would destroy this node while its own command
  // runs when the node is that shader or lies anywhere inside it. Without the
  // layer library a layer shader cannot be searched, so it might hold the node.
  if (current != nullptr && (current == node || (current->GetType() == kLayerShaderType &&
                                                 (!LayerShader::LibraryAvailable() ||
                                                  LayersContain(current, node, 0))))) {
    return;
  }
  if (current != nullptr) {
    current->Remove();
    // A node in the shader's list that no shader layer links shows only now:
    // out of the material's list, the shader takes the node's owner with it.
    if (node->GetOwner() != material) {
      material->InsertShader(current, nullptr);
      return;
    }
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
  material->SetParameter(DescID(DescLevel(kMaterialParam2008, 0, 0)), GeData(Int32(1)),
                         DESCFLAGS_SET::NONE);
  RefreshMaterial(material);
}

void RefreshMaterial(BaseMaterial* material) {
  material->Message(MSG_UPDATE, nullptr);
  material->Update(true, true);
  EventAdd(EVENT::NONE);
}
