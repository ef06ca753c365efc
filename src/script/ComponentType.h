#pragma once
// Component kind ids: the integers by which scripts name a component kind (ComponentType.Image
// is 11). The ids are part of the script contract and never change. Each kind declares its id
// where its folder registers it (ComponentBuilder::KindId); the enumeration scripts see and the
// script host's kind map are made from those declarations and the reserved ids below.
#include <span>
#include <string>
#include <vector>

namespace engine {
struct ComponentInfo;
}

namespace brix {

// The enumeration's type as the binding knows it; its values are the declared ids.
enum class ComponentType : int {};

struct ComponentTypeName {
  int value;
  std::string name;
};

// Ids the contract names that no kind of this build has: lookups by them find nothing.
struct ReservedKindId {
  int value;
  const char* name;
};
inline constexpr ReservedKindId kReservedKindIds[] = {
    {28, "UITextGradient"}, {31, "TextTyper"}, {35, "MonsterAnimation2D"}};

// Runs the registrations of the shell folders below the script host whose kinds have ids (the
// widgets', the script host's own) unless they ran; the engine's own run with the registry.
void RegisterKindsWithIds();

// ComponentType's values by id: each kind's id under its enumeration name (its kindIdName, else
// its name), and the reserved ids. An id or a name given twice is a std::logic_error naming both.
std::vector<ComponentTypeName> MakeComponentTypeNames(std::span<const engine::ComponentInfo* const> kinds,
                                                      std::span<const ReservedKindId> reserved);
// The values of this build's declarations, made once.
const std::vector<ComponentTypeName>& ComponentTypeNames();

}  // namespace brix
