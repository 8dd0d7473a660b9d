// Event values: an (object, method) pair that can be called, compared and asked for its object.
// Two events are equal when they name the same object and the same method, so unsubscribing one
// method, all methods of one object, or testing "is this the same handler" is exact. An empty
// event is false and equal only to other empty events. Copying is cheap (no allocation).
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace rz {

class TObject;

namespace detail {
// The address events compare objects by: the most-derived object for polymorphic classes, so a
// pointer to any base of the same object gives the same identity.
template <class C>
const void* ObjectIdentity(C* obj) {
  if constexpr (std::is_polymorphic_v<C>) {
    return obj ? dynamic_cast<const void*>(obj) : nullptr;
  } else {
    return obj;
  }
}
}  // namespace detail

template <class Sig>
class TMethodEvent;

template <class R, class... A>
class TMethodEvent<R(A...)> {
 public:
  using Signature = R(A...);

  TMethodEvent() = default;
  TMethodEvent(std::nullptr_t) {}

  // Obj must outlive every call; the classes that hold events clear them through free
  // notification or unsubscribe in their destructors.
  template <class C, class M>
  TMethodEvent(C* Obj, R (M::*Method)(A...)) {
    static_assert(std::is_base_of_v<M, C>, "the method must belong to the object's class");
    static_assert(sizeof(Method) <= sizeof(FCode), "member pointer larger than expected");
    if (!Obj || !Method) return;
    M* self = Obj;
    FThis = self;
    FIdentity = detail::ObjectIdentity(Obj);
    std::memcpy(FCode, &Method, sizeof(Method));
    FThunk = &Invoke<M>;
  }

  R operator()(A... Args) const {
    if (!FThunk) {
      if constexpr (std::is_void_v<R>) return;
      else return R{};
    }
    return FThunk(FThis, FCode, std::forward<A>(Args)...);
  }

  explicit operator bool() const { return FThunk != nullptr; }
  bool Assigned() const { return FThunk != nullptr; }

  // The object the method is called on (its most-derived address), or nullptr.
  const void* Object() const { return FIdentity; }
  template <class C>
  bool IsMethodOf(C* Obj) const { return FThunk && FIdentity == detail::ObjectIdentity(Obj); }

  // Same method, whatever the object.
  bool SameMethod(const TMethodEvent& O) const {
    return FThunk == O.FThunk && std::memcmp(FCode, O.FCode, sizeof(FCode)) == 0;
  }
  friend bool operator==(const TMethodEvent& L, const TMethodEvent& R2) {
    return L.FIdentity == R2.FIdentity && L.SameMethod(R2);
  }
  friend bool operator!=(const TMethodEvent& L, const TMethodEvent& R2) { return !(L == R2); }

 private:
  using Thunk = R (*)(void*, const unsigned char*, A...);

  template <class M>
  static R Invoke(void* Self, const unsigned char* Code, A... Args) {
    R (M::*method)(A...);
    std::memcpy(&method, Code, sizeof(method));
    return (static_cast<M*>(Self)->*method)(std::forward<A>(Args)...);
  }

  void* FThis = nullptr;
  const void* FIdentity = nullptr;
  Thunk FThunk = nullptr;
  alignas(void*) unsigned char FCode[2 * sizeof(void*)] = {};
};

// The common events. Sender is the object that fires the event.
using TNotifyEvent = TMethodEvent<void(TObject* Sender)>;

}  // namespace rz
