// The scene's node classes. Every object is the host's node handle itself.
#pragma once

#include "c4d_basecontainer.h"
#include "c4d_gedata.h"
#include "ge_prepass.h"
#include "lib_description.h"

// Messages every node takes.
#define MSG_UPDATE VH_MSG_UPDATE
#define MSG_DESCRIPTION_COMMAND VH_MSG_DESCRIPTION_COMMAND

namespace cinema {

class AliasTrans;  // no alias translation crosses to the stand-in host
class BaseDocument;
class BaseList2D;
class BaseShader;

class C4DAtom {
 public:
  C4DAtom() = delete;
  C4DAtom(const C4DAtom&) = delete;
  C4DAtom& operator=(const C4DAtom&) = delete;

  Int32 GetType() const;
  Bool Message(Int32 type, void* data = nullptr);
  // A new node of the same type with a copy of the parameters; nullptr on failure.
  C4DAtom* GetClone(COPYFLAGS flags, AliasTrans* trn) const;
  Bool SetParameter(const DescID& id, const GeData& t_data, DESCFLAGS_SET flags);
};

class C4DAtomGoal : public C4DAtom {};

class GeListNode : public C4DAtomGoal {
 public:
  BaseDocument* GetDocument();
  const BaseDocument* GetDocument() const;
  // Unlinks the node from its list; the caller then owns it.
  void Remove();
};

class BaseList2D : public GeListNode {
 public:
  // nullptr only for nodes without parameters.
  BaseContainer* GetDataInstance();
  const BaseContainer* GetDataInstance() const;
  // The node that owns this one's branch (for a shader, its material), or
  // nullptr; a const node gives a const owner.
  BaseList2D* GetMain();
  const BaseList2D* GetMain() const;
  // Inserts a shader into this node's shader list after pred (nullptr: first).
  void InsertShader(BaseShader* shader, BaseShader* pred = nullptr);
};

// A link to a node, resolved in a document.
class BaseLink {
 public:
  BaseLink() = delete;
  BaseLink(const BaseLink&) = delete;
  BaseLink& operator=(const BaseLink&) = delete;

  // The linked node when it lives in doc and is an instance of instanceof
  // (0: any type), else nullptr.
  BaseList2D* GetLink(BaseDocument* doc, Int32 instanceof = 0) const;
  const BaseList2D* GetLink(const BaseDocument* doc, Int32 instanceof = 0) const;
};

}  // namespace cinema
