// Descriptors, generic values, links and parameter containers.
#pragma once

#include "sdk_string.h"
#include "sdk_types.h"

class BaseList2D;
class BaseDocument;

struct DescLevel {
  Int32 id = 0;
  Int32 dtype = 0;
  Int32 creator = 0;

  constexpr DescLevel() = default;
  constexpr explicit DescLevel(Int32 idIn, Int32 dtypeIn = 0, Int32 creatorIn = 0)
      : id(idIn), dtype(dtypeIn), creator(creatorIn) {}
};

// A parameter descriptor: up to seven levels, the first names the parameter.
class DescID {
 public:
  DescID() : raw_{} {}
  explicit DescID(const DescLevel& level);
  explicit DescID(const VhDescId& raw);

  Int32 GetDepth() const { return raw_.depth; }
  DescLevel operator[](Int32 i) const;
  // The id of the first level, 0 for an empty descriptor.
  Int32 GetFirstId() const { return raw_.depth > 0 ? raw_.levels[0].id : 0; }
  // Whether this descriptor's levels begin those of whole.
  Bool IsPartOf(const DescID& whole, Int32* position) const;

  const VhDescId& ToHost() const { return raw_; }

 private:
  VhDescId raw_;
};

// Custom data types (such as Gradient) are handles of the host's objects.
class CustomDataType {
 public:
  CustomDataType() = delete;
  CustomDataType(const CustomDataType&) = delete;
  CustomDataType& operator=(const CustomDataType&) = delete;
};

// A link to a node, resolved in a document.
class BaseLink {
 public:
  BaseLink() = delete;
  BaseLink(const BaseLink&) = delete;
  // The linked node when it lives in doc and matches typeFilter (0: any type).
  BaseList2D* GetLink(BaseDocument* doc, Int32 typeFilter = 0) const;
};

// A generic value the host owns (for example one stored in a container).
class DataRef {
 public:
  DataRef() = delete;
  DataRef(const DataRef&) = delete;
  Int32 GetType() const;
  // The custom data of that type held, or nullptr.
  const CustomDataType* GetCustomDataType(Int32 type) const;
  // The link handle held, or nullptr when the value is no link.
  const BaseLink* GetBaseLink() const;
};

// A generic value the plug-in owns for the duration of a call.
class GeData {
 public:
  GeData();
  explicit GeData(Int32 v);
  explicit GeData(Float v);
  GeData(Int32 customType, const CustomDataType& data);
  GeData(const GeData&) = delete;
  GeData& operator=(const GeData&) = delete;
  ~GeData();

  void SetInt32(Int32 v);
  void SetFloat(Float v);
  Bool SetCustomDataType(Int32 type, const CustomDataType& data);

  // nullptr only when the host had no memory for the value.
  const DataRef* Get() const;
  Int32 GetType() const;
  const CustomDataType* GetCustomDataType(Int32 type) const;
  const BaseLink* GetBaseLink() const;

  VhValue* ToHost() const { return value_; }

 private:
  VhValue* value_ = nullptr;
};

// A node's parameter container. Reads answer the default for a missing entry.
class BaseContainer {
 public:
  BaseContainer() = delete;
  BaseContainer(const BaseContainer&) = delete;

  Float GetFloat(Int32 id, Float def = 0.0) const;
  Bool GetBool(Int32 id, Bool def = false) const;
  Int32 GetInt32(Int32 id, Int32 def = 0) const;
  // The stored value itself, valid until the entry changes; nullptr if none.
  const DataRef* GetDataPointer(Int32 id) const;
  // The custom data of that type stored under id, or nullptr.
  const CustomDataType* GetCustomDataType(Int32 id, Int32 type) const;

  Bool SetFloat(Int32 id, Float v);
  Bool SetBool(Int32 id, Bool v);
  Bool SetInt32(Int32 id, Int32 v);
  Bool SetString(Int32 id, const String& v);
  Bool SetLink(Int32 id, BaseList2D* node);
  Bool SetData(Int32 id, const GeData& v);
};
