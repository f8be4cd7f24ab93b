// A description being built for the attribute editor, and the data of the
// description command message.
#pragma once

#include "sdk_data.h"

class Description {
 public:
  Description() = delete;
  Description(const Description&) = delete;

  // Loads the registered description of a node type.
  Bool LoadDescription(Int32 nodeType);
  // The one descriptor the host asks for; false when it builds them all.
  Bool GetSingleDescID(DescID& id) const;
  // The parameter's description container, or nullptr.
  BaseContainer* GetParameterI(const DescID& id);

  VhDescription* ToHost() { return reinterpret_cast<VhDescription*>(this); }
};

// The data of MSG_DESCRIPTION_COMMAND.
class DescriptionCommand {
 public:
  DescriptionCommand() = delete;
  DescriptionCommand(const DescriptionCommand&) = delete;
  DescID GetId() const { return DescID(reinterpret_cast<const VhDescriptionCommand*>(this)->id); }
};
