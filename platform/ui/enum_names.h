#pragma once
// Internal: value names of the toolkit's enums in scene data. Use at global scope.
#include <string_view>
#include <vector>

#include "platform/core/archive.h"

#define SF_UI_ENUM_NAMES(E, ...)                                                  \
    template <>                                                                   \
    struct eng::EnumNames<E> {                                                    \
        static const std::vector<std::string_view>& Get() {                       \
            static const std::vector<std::string_view> names{__VA_ARGS__};        \
            return names;                                                         \
        }                                                                         \
    };
