#pragma once
// The save records as JSON: {"record": "shop"|"gallery", then the members by their names}.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/gallery/gallery_save_data.h"
#include "framework/shop/shop_save_data.h"

namespace halyard_save {

nlohmann::ordered_json ToJson(const HalyardNamespace::ShopSaveData& d);
nlohmann::ordered_json ToJson(const HalyardNamespace::GallerySaveData& d);

// Strict: an unknown key, a value of the wrong type or out of range, or a "record" of the
// other kind is an error. A missing member keeps its default.
std::optional<HalyardNamespace::ShopSaveData> ShopFromJson(const nlohmann::json& j, std::string* error);
std::optional<HalyardNamespace::GallerySaveData> GalleryFromJson(const nlohmann::json& j, std::string* error);

}  // namespace halyard_save
