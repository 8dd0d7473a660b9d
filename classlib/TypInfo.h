// Published properties and methods. A class registers them once, in RZ_IMPLEMENT_CLASS; the
// resource reader (Streaming.h) sets properties through them and binds events to published
// methods of the resource's root by name. Registration happens on first use of StaticClass();
// RegisterClasses makes classes findable by name before any code has touched them.
//
//   // header, inside the class:   RZ_DECLARE_CLASS(TMyButton)
//   RZ_IMPLEMENT_CLASS(TMyButton, TCustomControl) {
//     B.Prop("Spacing", &TMyButton::Spacing, &TMyButton::SetSpacing).Default(2);
//     B.Enum("Kind", &TMyButton::Kind, &TMyButton::SetKind, {"bkPlain", "bkRound"});
//     B.Set("Options", &TMyButton::Options, &TMyButton::SetOptions, {"boFlat", "boWide"});
//     B.Object("QuickFont", &TMyButton::QuickFont);          // nested paths: QuickFont.Name
//     B.Component("PopupMenu", &TMyButton::PopupMenu, &TMyButton::SetPopupMenu);
//     B.Event("OnClick", &TMyButton::FOnClick);
//     B.Method("FormCreate", &TMyForm::FormCreate);          // on a form class
//     B.Field("SelBar", &TMyForm::SelBar);                   // filled when SelBar is read
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "classlib/Classes.h"

namespace rz {

class TStringList;

enum class TPropKind { Integer, Float, String, Boolean, Enum, Set, Object, Component, Event, Strings };

struct TMethodInfo {
  std::string Name;
  const std::type_info* Sig = nullptr;
  // Writes a TMethodEvent<Sig> for the method of Root into Out.
  std::function<void(TObject* Root, void* Out)> Bind;
};

struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Integer;
  std::vector<std::string> Names;  // enumeration or set members, in order
  int64_t MinValue = std::numeric_limits<int32_t>::min();
  int64_t MaxValue = std::numeric_limits<int32_t>::max();
  std::optional<int64_t> DefaultOrd;
  std::optional<double> DefaultFloat;
  bool HasDefaultString = false;
  std::u16string DefaultString;
  // Integer properties that also take identifiers (colours, cursors).
  std::function<bool(std::string_view, int64_t&)> IdentToInt;
  std::function<bool(int64_t, std::string&)> IntToIdent;

  std::function<int64_t(const TObject*)> GetOrd;
  std::function<void(TObject*, int64_t)> SetOrd;
  std::function<double(const TObject*)> GetFloat;
  std::function<void(TObject*, double)> SetFloat;
  std::function<std::u16string(const TObject*)> GetStr;
  std::function<void(TObject*, const std::u16string&)> SetStr;
  std::function<TPersistent*(TObject*)> GetObj;       // Object
  std::function<TStringList*(TObject*)> GetStrings;   // Strings
  std::function<TComponent*(const TObject*)> GetComp;  // Component
  std::function<void(TObject*, TComponent*)> SetComp;
  std::function<const TClassInfo*()> CompClass;
  const std::type_info* EventSig = nullptr;           // Event
  // Binds the event of Inst to method M of Root (M null: clears it).
  std::function<void(TObject* Inst, TObject* Root, const TMethodInfo* M)> BindEvent;
  std::function<bool(const TObject* Inst, TObject* Root, const TMethodInfo& M)> EventIs;
  std::function<bool(const TObject*)> EventAssigned;
  // When set and false for an object, the writer leaves the property out (the stored rule).
  std::function<bool(const TObject*)> IsStored;

  TPropInfo& Default(int64_t V) { DefaultOrd = V; return *this; }
  TPropInfo& DefaultF(double V) { DefaultFloat = V; return *this; }
  TPropInfo& DefaultS(std::u16string V) { HasDefaultString = true; DefaultString = std::move(V); return *this; }
  TPropInfo& Range(int64_t Lo, int64_t Hi) { MinValue = Lo; MaxValue = Hi; return *this; }
  TPropInfo& Stored(std::function<bool(const TObject*)> F) { IsStored = std::move(F); return *this; }
  TPropInfo& Idents(std::function<bool(std::string_view, int64_t&)> To,
                    std::function<bool(int64_t, std::string&)> From = {}) {
    IdentToInt = std::move(To); IntToIdent = std::move(From); return *this;
  }
};

struct TFieldInfo {
  std::string Name;
  std::function<const TClassInfo*()> FieldClass;
  std::function<void(TObject* Root, TComponent* Value)> Set;
};

struct TClassInfo {
  std::string Name;
  const TClassInfo* Parent = nullptr;
  std::function<TComponent*(TComponent* Owner)> Create;  // empty for classes not made by name
  std::vector<TPropInfo> Props;
  std::vector<TMethodInfo> Methods;
  std::vector<TFieldInfo> Fields;

  // Case-insensitive; searches the ancestors too, nearest class first.
  const TPropInfo* FindProp(std::string_view N) const;
  const TMethodInfo* FindMethod(std::string_view N) const;
  const TFieldInfo* FindField(std::string_view N) const;
  bool InheritsFrom(const TClassInfo* C) const;
  // All properties, ancestors' first, in registration order.
  std::vector<const TPropInfo*> AllProps() const;
};

void RegisterClassInfo(const TClassInfo& C);
const TClassInfo* FindClass(std::string_view Name);

// Keeps classes that only a form resource names: a static link drops an object file nothing
// refers to, and with it the class's registration. One call at start-up refers to each class.
template <class... T>
void RegisterClasses() {
  (RegisterClassInfo(T::StaticClass()), ...);
}

namespace detail {
template <class V>
using Bare = std::remove_cvref_t<V>;
template <class T, class G>
using GetT = Bare<std::invoke_result_t<G, const T*>>;
template <class E>
struct IsEvent : std::false_type {};
template <class S>
struct IsEvent<TMethodEvent<S>> : std::true_type {
  using Sig = S;
};
TClassInfo* NewClassInfo(const char* Name, const TClassInfo* Parent);
}  // namespace detail

template <class T>
class TClassBuilder {
 public:
  explicit TClassBuilder(TClassInfo& I) : FInfo(I) {}
  static void Define(TClassInfo& I) {
    TClassBuilder b(I);
    T::DefineClass(b);
  }

  // Integer, boolean, float and string properties, by the getter's type.
  template <class G, class S>
  TPropInfo& Prop(const char* Name, G Get, S Set) {
    using V = detail::GetT<T, G>;
    TPropInfo& p = Add(Name);
    if constexpr (std::is_same_v<V, bool>) {
      p.Kind = TPropKind::Boolean;
      p.MinValue = 0;
      p.MaxValue = 1;
      BindOrd<V>(p, Get, Set);
    } else if constexpr (std::is_integral_v<V>) {
      p.Kind = TPropKind::Integer;
      p.MinValue = static_cast<int64_t>(std::numeric_limits<V>::min());
      p.MaxValue = std::numeric_limits<V>::max() > static_cast<uint64_t>(INT64_MAX)
                       ? INT64_MAX : static_cast<int64_t>(std::numeric_limits<V>::max());
      BindOrd<V>(p, Get, Set);
    } else if constexpr (std::is_floating_point_v<V>) {
      p.Kind = TPropKind::Float;
      p.GetFloat = [Get](const TObject* o) { return static_cast<double>(std::invoke(Get, static_cast<const T*>(o))); };
      p.SetFloat = [Set](TObject* o, double v) { std::invoke(Set, static_cast<T*>(o), static_cast<V>(v)); };
    } else if constexpr (std::is_same_v<V, std::u16string>) {
      p.Kind = TPropKind::String;
      p.GetStr = [Get](const TObject* o) { return std::u16string(std::invoke(Get, static_cast<const T*>(o))); };
      p.SetStr = [Set](TObject* o, const std::u16string& v) { std::invoke(Set, static_cast<T*>(o), v); };
    } else {
      static_assert(sizeof(V) == 0, "unsupported property type");
    }
    return p;
  }

  template <class G, class S>
  TPropInfo& Enum(const char* Name, G Get, S Set, std::initializer_list<const char*> Members) {
    using V = detail::GetT<T, G>;
    TPropInfo& p = Add(Name);
    p.Kind = TPropKind::Enum;
    for (const char* m : Members) p.Names.emplace_back(m);
    p.MinValue = 0;
    p.MaxValue = static_cast<int64_t>(p.Names.size()) - 1;
    BindOrd<V>(p, Get, Set);
    return p;
  }

  // Bit i of the value is member i.
  template <class G, class S>
  TPropInfo& Set(const char* Name, G Get, S Set, std::initializer_list<const char*> Members) {
    using V = detail::GetT<T, G>;
    TPropInfo& p = Add(Name);
    p.Kind = TPropKind::Set;
    for (const char* m : Members) p.Names.emplace_back(m);
    p.MinValue = 0;
    p.MaxValue = p.Names.size() >= 63 ? INT64_MAX : (int64_t{1} << p.Names.size()) - 1;
    BindOrd<V>(p, Get, Set);
    return p;
  }

  // A sub-object whose own properties are reached by dotted paths.
  template <class G>
  TPropInfo& Object(const char* Name, G Get) {
    TPropInfo& p = Add(Name);
    p.Kind = TPropKind::Object;
    p.GetObj = [Get](TObject* o) -> TPersistent* { return std::invoke(Get, static_cast<T*>(o)); };
    return p;
  }

  // A string list, written as Name.Strings = ('one' 'two').
  template <class G>
  TPropInfo& Strings(const char* Name, G Get) {
    TPropInfo& p = Add(Name);
    p.Kind = TPropKind::Strings;
    p.GetStrings = [Get](TObject* o) -> TStringList* { return std::invoke(Get, static_cast<T*>(o)); };
    return p;
  }

  // A reference to another component, resolved by name after the whole resource is read.
  template <class G, class S>
  TPropInfo& Component(const char* Name, G Get, S Set) {
    using P = detail::GetT<T, G>;
    using C = std::remove_pointer_t<P>;
    TPropInfo& p = Add(Name);
    p.Kind = TPropKind::Component;
    p.GetComp = [Get](const TObject* o) -> TComponent* { return std::invoke(Get, static_cast<const T*>(o)); };
    p.SetComp = [Set](TObject* o, TComponent* c) { std::invoke(Set, static_cast<T*>(o), static_cast<C*>(c)); };
    p.CompClass = [] { return &C::StaticClass(); };
    return p;
  }

  // Member may be declared in an ancestor of T (a control publishing its base's event).
  template <class E, class C>
  TPropInfo& Event(const char* Name, E C::*Member) {
    static_assert(detail::IsEvent<E>::value, "events are TMethodEvent members");
    static_assert(std::is_base_of_v<C, T>);
    TPropInfo& p = Add(Name);
    p.Kind = TPropKind::Event;
    p.EventSig = &typeid(typename detail::IsEvent<E>::Sig);
    p.BindEvent = [Member](TObject* o, TObject* root, const TMethodInfo* m) {
      E ev;
      if (m) m->Bind(root, &ev);
      static_cast<T*>(o)->*Member = ev;
    };
    p.EventIs = [Member](const TObject* o, TObject* root, const TMethodInfo& m) {
      E ev;
      m.Bind(root, &ev);
      return static_cast<const T*>(o)->*Member == ev;
    };
    p.EventAssigned = [Member](const TObject* o) { return (static_cast<const T*>(o)->*Member).Assigned(); };
    return p;
  }

  template <class M, class R, class... A>
  void Method(const char* Name, R (M::*Fn)(A...)) {
    static_assert(std::is_base_of_v<M, T>);
    TMethodInfo m;
    m.Name = Name;
    m.Sig = &typeid(R(A...));
    m.Bind = [Fn](TObject* root, void* out) {
      *static_cast<TMethodEvent<R(A...)>*>(out) = TMethodEvent<R(A...)>(static_cast<T*>(root), Fn);
    };
    FInfo.Methods.push_back(std::move(m));
  }

  template <class C, class R>
  void Field(const char* Name, C* R::*Member) {
    static_assert(std::is_base_of_v<R, T>);
    TFieldInfo f;
    f.Name = Name;
    f.FieldClass = [] { return &C::StaticClass(); };
    f.Set = [Member](TObject* root, TComponent* v) { static_cast<T*>(root)->*Member = static_cast<C*>(v); };
    FInfo.Fields.push_back(std::move(f));
  }

 private:
  TPropInfo& Add(const char* Name) {
    FInfo.Props.emplace_back();
    FInfo.Props.back().Name = Name;
    return FInfo.Props.back();
  }
  template <class V, class G, class S>
  static void BindOrd(TPropInfo& p, G Get, S Set) {
    p.GetOrd = [Get](const TObject* o) { return static_cast<int64_t>(std::invoke(Get, static_cast<const T*>(o))); };
    p.SetOrd = [Set](TObject* o, int64_t v) { std::invoke(Set, static_cast<T*>(o), static_cast<V>(v)); };
  }
  TClassInfo& FInfo;
};

namespace detail {
template <class T>
TClassInfo* MakeClass(const char* Name, const TClassInfo* Parent) {
  TClassInfo* info = NewClassInfo(Name, Parent);
  if constexpr (std::is_constructible_v<T, TComponent*> && !std::is_abstract_v<T>) {
    info->Create = [](TComponent* owner) -> TComponent* { return new T(owner); };
  }
  TClassBuilder<T>::Define(*info);
  return info;
}
}  // namespace detail

// Registers the class by name at start-up (when its object file is linked) and on first use.
#define RZ_IMPLEMENT_CLASS(T, Base)                                                 \
  const ::rz::TClassInfo& T::StaticClass() {                                        \
    static const ::rz::TClassInfo* info = [] {                                      \
      ::rz::TClassInfo* i = ::rz::detail::MakeClass<T>(#T, &Base::StaticClass());   \
      ::rz::RegisterClassInfo(*i);                                                      \
      return i;                                                                     \
    }();                                                                            \
    return *info;                                                                   \
  }                                                                                 \
  [[maybe_unused]] static const ::rz::TClassInfo& rz_class_##T = T::StaticClass(); \
  void T::DefineClass([[maybe_unused]] ::rz::TClassBuilder<T>& B)

}  // namespace rz
