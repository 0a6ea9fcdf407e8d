#pragma once
// An organising folder in scene data that dissolves at run time: its children become
// scene roots, or are regrouped into new root objects of GroupSize children each, so
// that a scene can be laid out in folders without paying for deep hierarchies.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

class HierarchyFolderObject : public eng::Component {
public:
    enum class Execution : std::int32_t { AtBuildTime = 0, OnAwake = 1, ViaScript = 2 };
    enum class ActiveState : std::int32_t { DontChange = 0, InheritFromActiveInTree = 1, True = 2, False = 3 };

    ActiveState ChildrenActiveState = ActiveState::DontChange;
    std::int32_t GroupSize = 0;  // below 2: the children are simply set free
    Execution ExecutionTime = Execution::OnAwake;

    // Sets the children's active flags, then moves them out of this object.
    void Flatten();

    void Fields(eng::Archive& ar) override;

public:
    // Unless ViaScript: Flatten, then this component removes itself. Scenes are built
    // when loaded, so AtBuildTime dissolves here too.
    void OnCreated() override;
};

template <>
struct eng::EnumNames<HierarchyFolderObject::Execution> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"AtBuildTime", "OnAwake", "ViaScript"};
        return n;
    }
};

template <>
struct eng::EnumNames<HierarchyFolderObject::ActiveState> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"DontChange", "InheritFromActiveInTree", "True", "False"};
        return n;
    }
};
