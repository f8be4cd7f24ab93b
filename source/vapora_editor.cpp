/*
 * Serves the node's attribute editor: it acts on the three buttons, decides which parameters are
 * greyed out and labels the band values to suit the gradient mode. The answers come from the
 * node's container and the document's render settings, not from the render snapshot, so they
 * follow the current settings even when no render has run. Message and GetDDescription end in the
 * base class, while GetDEnabling gives its answer alone.
 */
#include "alpha_channel.h"
#include "c4d_symbols.h"
#include "host_ids.h"
#include "vapora_params.h"
#include "vapora_shader.h"

namespace vapora {

using namespace cinema;

namespace {

constexpr const char* kHelpDocument = "vaporashader.pdf";

// True when the scene renders with an engine other than the host's standard
// and physical engines.
Bool RendersWithForeignEngine(const GeListNode* node) {
  // The editor asks with the node as const, and GetActiveRenderData has no
  // const form; looking the settings up changes nothing in the document.
  BaseDocument* doc = const_cast<BaseDocument*>(node->GetDocument());
  // The document, its settings or their container may be null. Each step passes the null on to the
  // single test below, so a node outside any document counts as rendering with one of the host's
  // own engines.
  const RenderData* settings = doc != nullptr ? doc->GetActiveRenderData() : nullptr;
  const BaseContainer* data = settings != nullptr ? settings->GetDataInstance() : nullptr;
  if (data == nullptr) {
    return false;
  }
  // A missing entry reads as 0, the standard engine, and so does not count as foreign.
  const Int32 engine = data->GetInt32(kRenderEngine, 0);
  return engine != kRenderEngineStandard && engine != kRenderEnginePhysical;
}

}  // namespace

Bool VaporaShader::Message(GeListNode* node, Int32 type, void* data) {
  if (type == MSG_DESCRIPTION_COMMAND && data != nullptr) {
    // The type is tested first because data has a different meaning for each message type. Only
    // for a description command may it be read as a DescriptionCommand, whose first id level names
    // the button.
    switch (static_cast<const DescriptionCommand*>(data)->_descId[0].id) {
      case VAPORA_BUTTON_ALPHA_COPY:
        CopyToAlphaChannel(static_cast<BaseShader*>(node));
        break;
      case VAPORA_BUTTON_ABOUT:
        GeOutString(
            "Vapora Shader v1.0, June 2025\n"
            "Copyright (c) 2025 The Vapora Authors. All rights reserved.\n"
            "The Vapora Authors, https://vapora.example.org"_s,
            GEMB::OK | GEMB::ICONEXCLAMATION);
        break;
      case VAPORA_BUTTON_HELP:
        GeExecuteFile(GeGetPluginPath() + Filename(kHelpDocument));
        break;
      default:
        break;
    }
  }
  // Every message goes on to the base class, a handled button included, and the base class gives
  // the result.
  return ShaderData::Message(node, type, data);
}

Bool VaporaShader::GetDEnabling(const GeListNode* node, const DescID& id, const GeData&,
                                DESCFLAGS_ENABLE, const BaseContainer*) const {
  const Bool inAlpha = IsInAlphaChannel(static_cast<const BaseShader*>(node));
  const Bool foreignEngine = RendersWithForeignEngine(node);

  const BaseContainer* data = static_cast<const BaseList2D*>(node)->GetDataInstance();
  // A missing container or entry reads as off, so whatever depends on that switch is greyed out.
  const auto on = [data](Int32 paramId) {
    return data != nullptr && data->GetBool(paramId, false);
  };

  switch (id[0].id) {
    case VAPORA_BAND1_VALUE:
    case VAPORA_BAND1_WIDTH:
    case VAPORA_BAND1_BLEND:
      return on(VAPORA_BAND1_ENABLE);
    // A band's falloff matters only while no later band is on.
    case VAPORA_BAND1_FALLOFF:
      // With the default settings bands 1 and 2 are on and 3 and 4 off, so this falloff is greyed
      // out and band 2's is open.
      return on(VAPORA_BAND1_ENABLE) && !on(VAPORA_BAND2_ENABLE) && !on(VAPORA_BAND3_ENABLE) &&
             !on(VAPORA_BAND4_ENABLE);
    case VAPORA_BAND2_VALUE:
    case VAPORA_BAND2_WIDTH:
    case VAPORA_BAND2_BLEND:
      return on(VAPORA_BAND2_ENABLE);
    case VAPORA_BAND2_FALLOFF:
      return on(VAPORA_BAND2_ENABLE) && !on(VAPORA_BAND3_ENABLE) && !on(VAPORA_BAND4_ENABLE);
    case VAPORA_BAND3_VALUE:
    case VAPORA_BAND3_WIDTH:
    case VAPORA_BAND3_BLEND:
      return on(VAPORA_BAND3_ENABLE);
    case VAPORA_BAND3_FALLOFF:
      return on(VAPORA_BAND3_ENABLE) && !on(VAPORA_BAND4_ENABLE);
    case VAPORA_BAND4_VALUE:
    case VAPORA_BAND4_WIDTH:
    case VAPORA_BAND4_BLEND:
    case VAPORA_BAND4_FALLOFF:
      return on(VAPORA_BAND4_ENABLE);
    case VAPORA_MATERIAL_2004_OFF:
      return !foreignEngine;
    case VAPORA_ASPECT:
      // InitRender uses the typed aspect in custom mode alone; the other modes take 1 or the
      // render settings' value.
      return data != nullptr && data->GetInt32(VAPORA_ASPECT_MODE, 0) == VAPORA_ASPECT_MODE_CUSTOM;
    case VAPORA_ALPHA_GAIN:
      // Output applies the gain only to samples of the alpha channel.
      return inAlpha;
    case VAPORA_BUTTON_ALPHA_COPY:
      // Needs the opposite of the gain's condition, so the button and the gain are never enabled
      // together.
      return !inAlpha && !foreignEngine;
    default:
      // The band switches land here too and stay enabled, or a band once turned off could not be
      // turned on again.
      return true;
  }
}

Bool VaporaShader::GetDDescription(const GeListNode* node, Description* description,
                                   DESCFLAGS_DESC& flags) const {
  if (!description->LoadDescription(node->GetType())) {
    return false;
  }
  // Null when the host wants the whole description; otherwise it names the part wanted, and the
  // loop below skips the labels outside it.
  const DescID* single = description->GetSingleDescID();

  const BaseContainer* data = static_cast<const BaseList2D*>(node)->GetDataInstance();
  const Int32 mode = data != nullptr ? data->GetInt32(VAPORA_GRADIENT_MODE, 0) : 0;
  const Bool bands = mode == VAPORA_GRADIENT_MODE_BANDS;
  // In the language of the host's string tables, like every other label.
  const String& label =
      GeLoadString(bands ? IDS_BAND_VALUE_COLOR_OFFSET : IDS_BAND_VALUE_BRIGHTNESS);

  // Each band owns five consecutive ids: enable, value, width, blend, falloff. A step of 5
  // therefore goes from one band's value to the next band's, and the loop holds only while the
  // description header keeps that layout.
  for (Int32 id = VAPORA_BAND1_VALUE; id <= VAPORA_BAND4_VALUE; id += 5) {
    const DescID valueId = CreateDescID(DescLevel(id, DTYPE_REAL, 0));
    if (single != nullptr && !valueId.IsPartOf(*single, nullptr)) {
      continue;
    }
    BaseContainer* param = description->GetParameterI(valueId, nullptr);
    if (param == nullptr) {
      continue;
    }
    param->SetString(DESC_SHORT_NAME, label);
  }

  flags |= DESCFLAGS_DESC::LOADED;
  return ShaderData::GetDDescription(node, description, flags);
}

}  // namespace vapora
