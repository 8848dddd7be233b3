// The icon images embedded for the window on this platform: the six sizes,
// the same PNG streams as the Windows icon group carries.
#include <gtest/gtest.h>

#include <set>

#include "app_icon_images.h"
#include "png_header.h"
#include "res_file.h"

using namespace resources;

TEST(AppIconImages, HoldsTheSixSizesAsRgbaPngs) {
    const shell::AssetTree& tree = appIconImages();
    ASSERT_EQ(tree.files.size(), 6u);
    // A multiset keeps duplicates, so two images of the same size fail the final comparison.
    std::multiset<std::uint32_t> sizes;
    for (const auto& file : tree.files) {
        SCOPED_TRACE(std::string(file.path));
        const auto png = readPngHeader(file.bytes);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, png->height);
        EXPECT_EQ(png->bitDepth, 8);
        EXPECT_EQ(png->colourType, 6) << "RGBA";
        // For example, a 48-pixel image must have a path containing "app-icon-48.png".
        EXPECT_NE(file.path.find("app-icon-" + std::to_string(png->width) + ".png"), std::string_view::npos)
            << "named after its size";
        sizes.insert(png->width);
    }
    EXPECT_EQ(sizes, (std::multiset<std::uint32_t>{16, 32, 48, 64, 128, 256}));
}

TEST(AppIconImages, AreTheImagesOfTheWindowsIconGroup) {
    std::multiset<std::string> windowsImages, embedded;
    for (const auto& e : readResFile(WINDOWS_RESOURCES_FILE))
        if (e.type.number == 3) windowsImages.insert(e.data);
    for (const auto& file : appIconImages().files) embedded.emplace(file.bytes);
    EXPECT_EQ(windowsImages.size(), 6u);
    // Comparing multisets of raw bytes ignores order but still counts duplicates, so both sets
    // must hold the same six images.
    EXPECT_TRUE(embedded == windowsImages);
}
