// rz::Create<T>(Owner, ...): construct a component, then run its AfterConstruction (forms and
// data modules read their resource there and fire OnCreate). When that throws, the object is
// freed before the exception goes on, so nothing half-made is left.
#pragma once

#include <utility>

namespace rz {

template <class T, class... A>
T* Create(A&&... Args) {
  T* obj = new T(std::forward<A>(Args)...);
  try {
    obj->AfterConstruction();
  } catch (...) {
    obj->Free();
    throw;
  }
  return obj;
}

}  // namespace rz
