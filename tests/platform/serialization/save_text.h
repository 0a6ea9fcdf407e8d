#pragma once
// Test helpers: the plain-text form of the save records that the Mono fixture program
// reads and prints (see mono/SaveFixtures.cs), and running a command.
#include <string>

#include "framework/gallery/gallery_save_data.h"
#include "framework/shop/shop_save_data.h"

namespace savetest {

std::string ToText(const HalyardNamespace::ShopSaveData& d);
std::string ToText(const HalyardNamespace::GallerySaveData& d);

struct RunResult {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;  // standard output
};
RunResult Run(const std::string& command);  // through /bin/sh; stderr goes to the test log

}  // namespace savetest
