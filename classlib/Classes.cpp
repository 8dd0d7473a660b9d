/*
 * Keeps track of who owns which component, what each one is called and which record describes its
 * class. Insert and Remove change FComponents, FOwner and the optional FNameIndex together, while
 * FFreeNotifies holds a free-notification link on both ends. Freeing a component first marks its
 * owned subtree with csDestroying; RunDestruction then notifies the linked components, frees the
 * owned ones and leaves the owner. The class records made here are built on the first StaticClass
 * call, parent before child, and FindClass sees a class once RegisterClassInfo has entered it.
 */
#include "classlib/Classes.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "classlib/Streaming.h"
#include "classlib/TypInfo.h"
#include "platform/Strings.h"

namespace rz {

// The base is initialised before the members, so the message is built while the strings are still
// intact and only then are they moved. "MAIN", 12, "Width", "bad value" gives "MAIN(12): error
// reading Width: bad value"; an empty Property reads as "resource".
EReadError::EReadError(std::string Resource, int Line, std::string Property, std::string Reason)
    : EStreamError(Resource + "(" + std::to_string(Line) + "): error reading " +
                   (Property.empty() ? std::string("resource") : Property) + ": " + Reason),
      FResource(std::move(Resource)),
      FProperty(std::move(Property)),
      FReason(std::move(Reason)),
      FLine(Line) {}

// --- TObject

TObject::~TObject() {
  // Guards may outlive the object. Clearing FObj makes Destroyed() true and keeps their
  // destructors from walking a list head that no longer exists.
  for (TDestroyGuard* g = FGuards; g; g = g->FNext) g->FObj = nullptr;
}

std::string TObject::ClassName() const { return ClassType()->Name; }

bool TObject::InheritsFrom(const TClassInfo& C) const { return ClassType()->InheritsFrom(&C); }

void TObject::Free() {
  BeforeDestruction();
  delete this;
}

TDestroyGuard::TDestroyGuard(TObject* Obj) : FObj(Obj) {
  if (Obj) {
    FNext = Obj->FGuards;
    Obj->FGuards = this;
  }
}

TDestroyGuard::~TDestroyGuard() {
  if (!FObj) return;
  // p points at the link rather than the guard, so unlinking the head and unlinking one further
  // down are the same assignment.
  for (TDestroyGuard** p = &FObj->FGuards; *p; p = &(*p)->FNext) {
    if (*p == this) {
      *p = FNext;
      break;
    }
  }
}

// --- TPersistent

void TPersistent::Assign(const TPersistent* Source) {
  if (Source) {
    // Neither side has to know both types: what this class could not copy is offered to Source,
    // and the base AssignTo raises, so an unsupported pair does not pass silently.
    Source->AssignTo(this);
    return;
  }
  throw EComponentError("Cannot assign nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) const {
  throw EComponentError("Cannot assign a " + ClassName() + " to a " + Dest->ClassName());
}

// --- identifiers

static bool IsIdentStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool IsValidIdent(std::u16string_view S) {
  if (S.empty() || !IsIdentStart(S[0])) return false;
  for (char16_t c : S)
    if (!IsIdentStart(c) && !(c >= u'0' && c <= u'9')) return false;
  return true;
}

template <class C>
static C Lower(C c) {
  // Only ASCII letters fold ('A' 65 becomes 'a' 97), whatever the locale; other characters must
  // match exactly.
  return (c >= 'A' && c <= 'Z') ? static_cast<C>(c + 32) : c;
}

bool SameText(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (Lower(A[i]) != Lower(B[i])) return false;
  return true;
}

bool SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (Lower(A[i]) != Lower(B[i])) return false;
  return true;
}

// --- TComponent

TComponent::TComponent(TComponent* AOwner) {
  // The derived constructors have not run yet, so the owner's opInsert notification sees a plain
  // TComponent: ClassName() is "TComponent" and the name is still empty, which also skips the
  // duplicate check.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() { RunDestruction(); }

void TComponent::BeforeDestruction() {
  // Marking happens here, before any destructor runs, so overrides of Destroying in derived
  // classes are still reached.
  if (!(FComponentState & csDestroying)) Destroying();
}

// Runs once, from the most-derived class that gets there first: the derived destructors of the
// library call it early so that owned components go while the owner is still whole.
void TComponent::RunDestruction() {
  if (FDestructionRun) return;
  FDestructionRun = true;
  if (!(FComponentState & csDestroying)) Destroying();
  // Tell everyone who holds a reference, then forget them.
  while (!FFreeNotifies.empty()) {
    TComponent* c = FFreeNotifies.back();
    // Both ends of the link are dropped before the call, and the loop looks at the list afresh
    // each time, so the handler may add or remove links itself.
    FFreeNotifies.pop_back();
    auto& back = c->FFreeNotifies;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    c->Notification(this, opRemove);
  }
  RemovePendingReferences(this);
  DestroyComponents();
  // FOwner is already null when the owner is freeing this component, because DestroyComponents
  // unlinks it first. Otherwise the owner passes opRemove on to the siblings.
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::Destroying() {
  if (FComponentState & csDestroying) return;
  FComponentState |= csDestroying;
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::DestroyComponents() {
  // Last owned first; each is unlinked before it goes so it does not call back into the list.
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    Remove(c);
    c->Free();
  }
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& v = FOwner->FComponents;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

namespace {
std::u16string NameKey(std::u16string_view S) {
  std::u16string k(S);
  for (char16_t& c : k)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return k;
}
// With 31 owned components FindComponent still scans; from 32 it builds the index.
constexpr size_t kIndexFrom = 32;
}  // namespace

void TComponent::IndexAdd(TComponent* C) {
  if (FNameIndex && !C->FName.empty()) FNameIndex->emplace(NameKey(C->FName), C);
}

void TComponent::IndexRemove(TComponent* C) {
  if (!FNameIndex || C->FName.empty()) return;
  auto it = FNameIndex->find(NameKey(C->FName));
  // The entry is erased only if it belongs to C, so another component filed under the same key
  // stays findable.
  if (it != FNameIndex->end() && it->second == C) FNameIndex->erase(it);
}

TComponent* TComponent::FindComponent(std::u16string_view AName) const {
  if (AName.empty()) return nullptr;
  if (!FNameIndex && FComponents.size() >= kIndexFrom) {
    // The index is a cache, which is why a const search may build it. Once made it stays, even if
    // the count falls below the threshold, and Insert, Remove and SetName must keep it current.
    auto* self = const_cast<TComponent*>(this);
    self->FNameIndex = std::make_unique<std::unordered_map<std::u16string, TComponent*>>();
    for (TComponent* c : FComponents) self->IndexAdd(c);
  }
  if (FNameIndex) {
    auto it = FNameIndex->find(NameKey(AName));
    return it == FNameIndex->end() ? nullptr : it->second;
  }
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // Checked before the old owner lets go: if the name is taken here, the exception leaves the
  // component where it was.
  if (!AComponent->FName.empty()) ValidateRename(AComponent, u"", AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // Sent while the component is still in the list and its FOwner is still set, so handlers can
  // look at both.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* C) {
  FComponents.push_back(C);
  C->FOwner = this;
  IndexAdd(C);
}

void TComponent::Remove(TComponent* C) {
  IndexRemove(C);
  // The last one goes first when an owner frees what it owns: look from the back.
  auto it = std::find(FComponents.rbegin(), FComponents.rend(), C);
  // A reverse iterator's base() is one past its element, hence the step. With three components and
  // a match on the last, it.base() is end() and next(it).base() is index 2.
  if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
  C->FOwner = nullptr;
}

void TComponent::ValidateRename(TComponent* AComponent, const std::u16string& CurName,
                                const std::u16string& NewName) {
  // A change of case only, such as "Ok" to "OK", must skip the search, which would find the
  // component itself. An empty NewName passes, since FindComponent answers null for it.
  if (AComponent && !SameText(CurName, NewName) && FindComponent(NewName))
    throw EComponentError("A component named " + Utf16ToUtf8(NewName) + " already exists");
}

void TComponent::SetName(const std::u16string& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("\"" + Utf16ToUtf8(NewName) + "\" is not a valid component name");
  if (FOwner) {
    FOwner->ValidateRename(this, FName, NewName);
    // The index key is computed from FName, so the old entry has to go before the name changes and
    // the new one is added after. Both checks above raise before anything is touched.
    FOwner->IndexRemove(this);
  }
  FName = NewName;
  if (FOwner) FOwner->IndexAdd(this);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  SetComponentStateBits(csDesigning, Value);
  if (SetChildren)
    for (TComponent* c : FComponents) c->SetDesigning(Value, true);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(AComponent);
    // The link is entered on both sides so that whichever component goes first can find the other.
    AComponent->FFreeNotifies.push_back(this);
  }
  FComponentState |= csFreeNotification;
}

void TComponent::RemoveNotification(TComponent* C) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), C), FFreeNotifies.end());
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::SetParentComponent(TComponent* Value) {
  if (Value)
    throw EComponentError(ClassName() + " cannot be placed inside " + Value->ClassName());
}

void TComponent::Loaded() { FComponentState &= ~(csLoading | csReading); }

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Drops the link at both ends; when RunDestruction has already done so, this finds nothing and
  // does no harm.
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // Owned components hear when one of them goes (a form's controls drop references to a menu of
  // the same form); copy first, a handler may change the list. Insertions are not passed on:
  // nobody needs them, and reading a large form would cost the square of its size.
  if (FComponents.empty() || Operation != opRemove) return;
  std::vector<TComponent*> copy = FComponents;
  for (TComponent* c : copy)
    if (c != AComponent) c->Notification(AComponent, Operation);
}

// --- class information

namespace {
std::map<std::string, const TClassInfo*, std::less<>>& Classes() {
  static std::map<std::string, const TClassInfo*, std::less<>> m;
  return m;
}
std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}
}  // namespace

namespace {
// Class information lives as long as the code it describes: in a DLL that is until the DLL is
// unloaded, when this store goes with the module's other statics (it is made with the first
// class, before anything can look classes up, so it goes after whatever did).
std::vector<std::unique_ptr<TClassInfo>>& ClassStore() {
  static std::vector<std::unique_ptr<TClassInfo>> store;
  return store;
}
}  // namespace

TClassInfo* detail::NewClassInfo(const char* Name, const TClassInfo* Parent) {
  auto& store = ClassStore();
  // Each record has its own allocation, so pointers handed out stay valid when the vector grows.
  store.push_back(std::make_unique<TClassInfo>());
  TClassInfo* i = store.back().get();
  i->Name = Name;
  i->Parent = Parent;
  return i;
}

// Only the address is kept, so C must outlive its entry; registering the same name again, in
// whatever case, replaces the earlier class.
void RegisterClassInfo(const TClassInfo& C) { Classes()[LowerAscii(C.Name)] = &C; }

const TClassInfo* FindClass(std::string_view Name) {
  auto& m = Classes();
  auto it = m.find(LowerAscii(Name));
  return it == m.end() ? nullptr : it->second;
}

const TPropInfo* TClassInfo::FindProp(std::string_view N) const {
  // The most derived class is searched first, and each class from its last entry back, so the
  // latest declaration of a name wins.
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (auto it = c->Props.rbegin(); it != c->Props.rend(); ++it)
      if (SameText(it->Name, N)) return &*it;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view N) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (auto& m : c->Methods)
      if (SameText(m.Name, N)) return &m;
  return nullptr;
}

const TFieldInfo* TClassInfo::FindField(std::string_view N) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (auto& f : c->Fields)
      if (SameText(f.Name, N)) return &f;
  return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo* C) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == C) return true;
  return false;
}

std::vector<const TPropInfo*> TClassInfo::AllProps() const {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = this; c; c = c->Parent) chain.push_back(c);
  std::vector<const TPropInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (auto& p : (*it)->Props) {
      // A redeclared property replaces the ancestor's.
      auto same = std::find_if(out.begin(), out.end(), [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
      // Replacing in place keeps the ancestor's position. From Name, Tag, Left, Top, a class that
      // redeclares Left and adds Width yields Name, Tag, its own Left, Top, Width.
      if (same != out.end()) *same = &p;
      else out.push_back(&p);
    }
  return out;
}

// The three root classes are written out by hand: TObject has no base to name.
const TClassInfo& TObject::StaticClass() {
  // Runs once, so each class has a single record address; InheritsFrom depends on that, as it
  // compares pointers and not names.
  static const TClassInfo* info = [] {
    TClassInfo* i = detail::NewClassInfo("TObject", nullptr);
    RegisterClassInfo(*i);
    return i;
  }();
  return *info;
}

const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo* info = [] {
    TClassInfo* i = detail::NewClassInfo("TPersistent", &TObject::StaticClass());
    RegisterClassInfo(*i);
    return i;
  }();
  return *info;
}

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo* info = [] {
    TClassInfo* i = detail::NewClassInfo("TComponent", &TPersistent::StaticClass());
    TPropInfo name;
    name.Name = "Name";
    name.Kind = TPropKind::String;
    name.GetStr = [](const TObject* o) { return static_cast<const TComponent*>(o)->Name(); };
    name.SetStr = [](TObject* o, const std::u16string& v) { static_cast<TComponent*>(o)->SetName(v); };
    name.HasDefaultString = true;
    i->Props.push_back(std::move(name));
    TPropInfo tag;
    tag.Name = "Tag";
    tag.Kind = TPropKind::Integer;
    tag.MinValue = INT32_MIN;
    tag.MaxValue = INT32_MAX;
    tag.DefaultOrd = 0;
    tag.GetOrd = [](const TObject* o) { return static_cast<int64_t>(static_cast<const TComponent*>(o)->Tag()); };
    tag.SetOrd = [](TObject* o, int64_t v) { static_cast<TComponent*>(o)->SetTag(static_cast<intptr_t>(v)); };
    i->Props.push_back(std::move(tag));
    // Controls redeclare Left and Top as their bounds; for other components these are only
    // the designer's position, kept so that resources read back as they were written.
    for (int k = 0; k < 2; ++k) {
      TPropInfo d;
      d.Name = k ? "Top" : "Left";
      d.Kind = TPropKind::Integer;
      d.MinValue = INT32_MIN;
      d.MaxValue = INT32_MAX;
      d.DefaultOrd = 0;
      if (k) {
        d.GetOrd = [](const TObject* o) { return static_cast<int64_t>(static_cast<const TComponent*>(o)->DesignTop()); };
        // The cast narrows to 32 bits without a check, so the caller must keep v within MinValue
        // and MaxValue.
        d.SetOrd = [](TObject* o, int64_t v) { static_cast<TComponent*>(o)->SetDesignTop(static_cast<int32_t>(v)); };
      } else {
        d.GetOrd = [](const TObject* o) { return static_cast<int64_t>(static_cast<const TComponent*>(o)->DesignLeft()); };
        d.SetOrd = [](TObject* o, int64_t v) { static_cast<TComponent*>(o)->SetDesignLeft(static_cast<int32_t>(v)); };
      }
      i->Props.push_back(std::move(d));
    }
    // Registered last, so a lookup by name cannot return a record whose properties are still being
    // added.
    RegisterClassInfo(*i);
    return i;
  }();
  return *info;
}

}  // namespace rz
