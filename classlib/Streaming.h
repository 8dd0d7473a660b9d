// Reading text form resources into components.
//
//   object SynthEditorForm: TSynthEditorForm
//     Color = 13947340
//     OnCreate = FormCreate
//     object InfoEdit: TQuickMemo
//       Align = alClient
//       QuickFont.Name = 'P_NormalLight'
//       Options = [qmWordBreak, qmUseTab]
//     end
//   end
//
// Values: integers (decimal or $hex), floats, strings ('it''s', #13#10 codes, joined with +),
// True/False, identifiers (enumeration members, colour and cursor names, component references
// as Name or Root.Name, method names for events, nil), sets [a, b] and string lists ('a' 'b').
// Nested objects are created with the root as owner and handed to their parent object
// (SetParentComponent). Every component read is in the loading state (csLoading, csReading)
// while its properties are set; references are resolved after the whole tree is read, then
// Loaded runs for each component in reading order, root first. A property equal to its default
// is simply absent, so it keeps the value its constructor gave.
//
// Errors raise EReadError naming the resource, the line and the property path. Nothing that was
// made while reading survives an error: the components are freed, root fields pointing at them
// are cleared, and pending references to them are dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Classes.h"

namespace rz {

// Reads Text (UTF-8) into Root, whose class must be the resource's root class or derive from it.
void ReadComponentResText(std::string_view Text, const std::string& ResourceName, TComponent* Root);
// Reads the resource registered for Root's class name; answers false when there is none.
bool InitInheritedComponent(TComponent* Root);

// Compiled-in resources (see rz_add_resources in classlib/CMakeLists.txt). Registering a name
// twice replaces the earlier data.
void RegisterResource(const char* Name, const unsigned char* Data, size_t Size);
// The text of a resource by name, or an empty view.
std::string_view FindFormResource(std::string_view Name);
// The name of the resource whose root object has the class ClassName, or "".
std::string FindFormResourceForClass(std::string_view ClassName);

// Roots other resources may refer to by name (data modules, forms).
void AddGlobalRoot(TComponent* Root);
void RemoveGlobalRoot(TComponent* Root);
TComponent* FindGlobalRoot(std::u16string_view Name);
// Resolves references to Root.Component left pending by resources read before Root existed.
void ResolveGlobalReferences();
// Drops pending references held by or pointing into Instance (called when it is freed).
void RemovePendingReferences(TComponent* Instance);
size_t PendingReferenceCount();

// Writes Root and its owned components as a resource text; properties equal to their defaults
// and unassigned events are left out.
std::string WriteComponentResText(TComponent* Root);

}  // namespace rz
