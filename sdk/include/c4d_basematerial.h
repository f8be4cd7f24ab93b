// Materials.
#pragma once

#include "c4d_basechannel.h"

namespace cinema {

class BaseMaterial : public BaseList2D {
 public:
  // The channel by number (CHANNEL_ALPHA ...), or nullptr.
  BaseChannel* GetChannel(Int32 id);
  void Update(Bool preview, Bool rttm);
};

}  // namespace cinema
