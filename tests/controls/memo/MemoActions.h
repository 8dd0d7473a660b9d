// Drives a memo with an action sequence decoded from bytes (keys, characters, pastes, undos,
// mode and option changes, text assignments, caret and selection changes, clipboard commands)
// and checks the model's invariants after every action. Shared by the property test and the
// fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rz::test {

// Empty when every invariant held; otherwise what broke, at which action.
std::string RunMemoActions(const uint8_t* Data, size_t Size);

}  // namespace rz::test
