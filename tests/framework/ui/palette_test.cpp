// The palette's colour literal and the generator's reading of the palette file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/ui/palette.h"

namespace {

using HalyardNamespace::palette::Rgba;

TEST(Palette, ALiteralReadsAsRedGreenBlueAlphaFromTheHighByteDown) {
    struct Case {
        std::uint32_t rgba;
        eng::Color color;
    };
    const Case cases[] = {
        {0xFF000000, {1, 0, 0, 0}},
        {0x00FF0000, {0, 1, 0, 0}},
        {0x0000FF00, {0, 0, 1, 0}},
        {0x000000FF, {0, 0, 0, 1}},
        {0x0F172A99, {15 / 255.0f, 23 / 255.0f, 42 / 255.0f, 153 / 255.0f}},
    };
    for (const Case& c : cases) EXPECT_EQ(Rgba(c.rgba), c.color) << std::hex << c.rgba;
}

TEST(Palette, EveryColourLineHasTheFormTheGeneratorParses) {
    // A colour written another way would be missing from the generated screens.
    std::ifstream in(std::string(SF_SOURCE_DIR) + "/framework/ui/palette.h");
    ASSERT_TRUE(in);
    std::string line;
    int colours = 0;
    while (std::getline(in, line)) {
        if (line.rfind("inline constexpr eng::Color", 0) != 0) continue;  // the comments name the form too
        char name[64] = {};
        unsigned value = 0;
        char close[3] = {};
        const int read = std::sscanf(line.c_str(), " inline constexpr eng::Color k%63[A-Za-z] = Rgba(0x%8x%2[);]", name, &value, close);
        EXPECT_EQ(read, 3) << line;
        ++colours;
    }
    EXPECT_GE(colours, 10);
}

}  // namespace
