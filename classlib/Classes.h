// The root classes: TObject (class info, destroy guards), TPersistent (Assign) and TComponent
// (owner and owned list, names, Tag, component state, Loaded, Notification, free notification).
// User-interface thread only; nothing here is locked.
//
// Ownership: a component is freed by its owner, last owned first. Freeing a component tells
// every component that asked for free notification (Notification with opRemove), so their
// references can be cleared before the memory goes. Free() runs BeforeDestruction while the
// whole object still exists; a plain delete gives the same result as far as the library goes.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Events.h"

namespace rz {

struct TClassInfo;
template <class T>
class TClassBuilder;

// Declares the class information of a class with published properties or methods; pair it with
// RZ_IMPLEMENT_CLASS in the class's .cpp (see TypInfo.h).
#define RZ_DECLARE_CLASS(T)                                                   \
 public:                                                                      \
  static const ::rz::TClassInfo& StaticClass();                               \
  const ::rz::TClassInfo* ClassType() const override { return &StaticClass(); } \
                                                                              \
 private:                                                                     \
  friend class ::rz::TClassBuilder<T>;                                        \
  static void DefineClass(::rz::TClassBuilder<T>& B);                         \
                                                                              \
 public:

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& Msg) : std::runtime_error(Msg) {}
};
class EComponentError : public Exception {
 public:
  using Exception::Exception;
};
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  EReadError(std::string Resource, int Line, std::string Property, std::string Reason);
  explicit EReadError(const std::string& Msg) : EStreamError(Msg), FLine(0) {}
  const std::string& Resource() const { return FResource; }
  int Line() const { return FLine; }
  const std::string& Property() const { return FProperty; }
  const std::string& Reason() const { return FReason; }

 private:
  std::string FResource, FProperty, FReason;
  int FLine;
};

class TDestroyGuard;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  static const TClassInfo& StaticClass();
  virtual const TClassInfo* ClassType() const { return &StaticClass(); }
  std::string ClassName() const;
  bool InheritsFrom(const TClassInfo& C) const;

  // Runs BeforeDestruction, then deletes the object. Null-safe through rz::Free.
  void Free();
  virtual void BeforeDestruction() {}
  virtual void AfterConstruction() {}

 private:
  friend class TDestroyGuard;
  TDestroyGuard* FGuards = nullptr;
};

// Watches an object across a callback that may free it: after the call, Destroyed() says
// whether the object is gone, so the caller stops touching it.
class TDestroyGuard {
 public:
  explicit TDestroyGuard(TObject* Obj);
  ~TDestroyGuard();
  TDestroyGuard(const TDestroyGuard&) = delete;
  TDestroyGuard& operator=(const TDestroyGuard&) = delete;
  bool Destroyed() const { return FObj == nullptr; }
  bool Alive() const { return FObj != nullptr; }

 private:
  friend class TObject;
  TObject* FObj;
  TDestroyGuard* FNext = nullptr;
};

template <class T>
void Free(T* Obj) {
  if (Obj) Obj->Free();
}
template <class T>
void FreeAndNil(T*& Obj) {
  T* o = Obj;
  Obj = nullptr;
  if (o) o->Free();
}

class TPersistent : public TObject {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo* ClassType() const override { return &StaticClass(); }
  // Copies Source into this object; raises EConvertError-like EComponentError when neither side
  // knows the other.
  virtual void Assign(const TPersistent* Source);

 protected:
  virtual void AssignTo(TPersistent* Dest) const;
};

enum TOperation { opInsert, opRemove };

// Component state bits.
using TComponentState = uint32_t;
constexpr TComponentState csLoading = 1u << 0;
constexpr TComponentState csReading = 1u << 1;
constexpr TComponentState csWriting = 1u << 2;
constexpr TComponentState csDestroying = 1u << 3;
constexpr TComponentState csDesigning = 1u << 4;
constexpr TComponentState csAncestor = 1u << 5;
constexpr TComponentState csUpdating = 1u << 6;
constexpr TComponentState csFixups = 1u << 7;
constexpr TComponentState csFreeNotification = 1u << 8;
constexpr TComponentState csInline = 1u << 9;
constexpr TComponentState csDesignInstance = 1u << 10;

class TComponent : public TPersistent {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo* ClassType() const override { return &StaticClass(); }

  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  void BeforeDestruction() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int I) const { return FComponents.at(static_cast<size_t>(I)); }
  int ComponentIndex() const;
  // Case-insensitive, among the owned components only.
  TComponent* FindComponent(std::u16string_view AName) const;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();

  const std::u16string& Name() const { return FName; }
  // Raises EComponentError for a name that is not an identifier or is taken in the owner.
  virtual void SetName(const std::u16string& NewName);
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t V) { FTag = V; }
  // Where a designer showed a non-visual component (resources write it as Left and Top).
  int32_t DesignLeft() const { return FDesignLeft; }
  int32_t DesignTop() const { return FDesignTop; }
  void SetDesignLeft(int32_t V) { FDesignLeft = V; }
  void SetDesignTop(int32_t V) { FDesignTop = V; }

  TComponentState ComponentState() const { return FComponentState; }
  bool IsLoading() const { return (FComponentState & csLoading) != 0; }
  bool IsDestroying() const { return (FComponentState & csDestroying) != 0; }
  bool IsDesigning() const { return (FComponentState & csDesigning) != 0; }
  void SetDesigning(bool Value, bool SetChildren = true);

  // AComponent will be told (Notification opRemove) when this component is freed, and the other
  // way round; the link is dropped when either side goes.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Streaming hooks: where a nested object of a resource goes (a control's parent, a menu
  // item's parent item). The default refuses a parent.
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* Value);

  // Marks the start of reading (the reader calls this before any property is set).
  virtual void BeginLoading() { FComponentState |= csLoading | csReading; }
  void EndReading() { FComponentState &= ~csReading; }
  // Leaves the loading state without Loaded (a read that failed).
  void CancelLoading() { FComponentState &= ~(csLoading | csReading); }

  virtual void Loaded();
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 protected:
  // Sets csDestroying on this component and everything it owns.
  virtual void Destroying();
  virtual void ValidateRename(TComponent* AComponent, const std::u16string& CurName,
                              const std::u16string& NewName);
  void SetComponentStateBits(TComponentState Bits, bool On) {
    if (On) FComponentState |= Bits; else FComponentState &= ~Bits;
  }
  // Free notifications, owned components, leaving the owner: once, from the first destructor
  // that calls it (library classes call it first thing, while their own members still exist).
  void RunDestruction();

 private:
  void Insert(TComponent* C);
  void Remove(TComponent* C);
  void RemoveNotification(TComponent* C);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  // Names of the owned components, lower-cased, once there are enough to make scanning slow.
  std::unique_ptr<std::unordered_map<std::u16string, TComponent*>> FNameIndex;
  void IndexAdd(TComponent* C);
  void IndexRemove(TComponent* C);
  std::vector<TComponent*> FFreeNotifies;
  std::u16string FName;
  intptr_t FTag = 0;
  int32_t FDesignLeft = 0, FDesignTop = 0;
  TComponentState FComponentState = 0;
  bool FDestructionRun = false;
};

bool IsValidIdent(std::u16string_view S);
bool SameText(std::u16string_view A, std::u16string_view B);
bool SameText(std::string_view A, std::string_view B);

}  // namespace rz
