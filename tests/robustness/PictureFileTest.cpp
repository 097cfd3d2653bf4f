// SPDX-License-Identifier: GPL-3.0-or-later
// The picture files are the user's: whatever they hold, Qt's reader gives a picture or nothing,
// and nothing is what the tree-type step shows as an empty picture box. The content decides the
// format, whatever the name says.

#include "desktop/QtPlatform.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRows.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace robustness {
namespace {

namespace fs = std::filesystem;

std::string SamplePicture() {
    std::ifstream in(fs::path(VELTRUM_SAMPLE_DIR) / "oak.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample picture saved again in another format.
std::string SamplePictureAs(const char* format) {
    QImage image;
    const std::string png = SamplePicture();
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()),
                       "png");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// The image-format plugins that this process has mapped, as /proc/self/maps names them.
std::set<std::string> MappedImagePlugins() {
    std::set<std::string> plugins;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (const std::size_t at = line.find("/imageformats/"); at != std::string::npos)
            plugins.insert(line.substr(at));
    }
    return plugins;
}

enum class Made { Nothing, Folder, Text, SampleStart, SampleAs };

struct PictureRow {
    const char* name;
    Made made;
    const char* text;        // for Made::Text; the format for Made::SampleAs
    std::size_t sampleBytes; // for Made::SampleStart: the first bytes of a sound picture
    bool loads;
};

using testsupport::PrintTo;

class PictureFile : public ::testing::TestWithParam<PictureRow> {
protected:
    testsupport::TempFolder m_temp{"veltrum-pictures"};
    const fs::path& m_folder = m_temp.Path();
};

TEST_P(PictureFile, LoadsOrGivesNothing) {
    const PictureRow& row = GetParam();
    const fs::path path = m_folder / "tree.png";
    switch (row.made) {
    case Made::Nothing:
        break;
    case Made::Folder:
        fs::create_directory(path);
        break;
    case Made::Text:
        std::ofstream(path, std::ios::binary) << row.text;
        break;
    case Made::SampleStart:
        std::ofstream(path, std::ios::binary) << SamplePicture().substr(0, row.sampleBytes);
        break;
    case Made::SampleAs:
        std::ofstream(path, std::ios::binary) << SamplePictureAs(row.text);
        break;
    }

    desktop::QtImageLoader loader;
    const std::shared_ptr<const ui::Image> image = loader.Load(path.string());
    EXPECT_EQ(image != nullptr, row.loads);
    if (image) {
        EXPECT_EQ(image->WidthPixels(), 97);
        EXPECT_EQ(image->HeightPixels(), 137);
    }
}

const PictureRow PictureRows[] = {
    {"SoundPicture", Made::SampleStart, nullptr, std::string::npos, true},
    {"Missing", Made::Nothing, nullptr, 0, false},
    {"Folder", Made::Folder, nullptr, 0, false},
    {"Empty", Made::Text, "", 0, false},
    {"TextNamedPng", Made::Text, "not a picture\r\n", 0, false},
    {"SignatureOnly", Made::SampleStart, nullptr, 8, false},
    {"HeaderWithoutPixels", Made::SampleStart, nullptr, 40, false},
    {"JpegNamedPng", Made::SampleAs, "JPEG", 0, true},
    {"BmpNamedPng", Made::SampleAs, "BMP", 0, true},
};

INSTANTIATE_TEST_SUITE_P(Files, PictureFile, ::testing::ValuesIn(PictureRows),
                         testsupport::RowName);

// The window's pictures are PNG files, read at start-up: they load none of Qt's image plugins
// (GIF, ICO, JPEG and the libraries behind them), which would only cost memory and time.
TEST(PictureFilePlugins, APngLoadsNoImagePlugin) {
    testsupport::TempFolder temp{"veltrum-pictures"};
    const fs::path path = temp.Path() / "oak.png";
    std::ofstream(path, std::ios::binary) << SamplePicture();
    const std::set<std::string> before = MappedImagePlugins();

    desktop::QtImageLoader loader;
    ASSERT_NE(loader.Load(path.string()), nullptr);
    EXPECT_EQ(MappedImagePlugins(), before);
}

// A picture is read by its name in the data folder, not in the working directory; a full path
// is read as it is.
TEST(PictureFileFolder, IsReadFromTheDataFolder) {
    testsupport::TempFolder elsewhere{"veltrum-pictures"};
    const fs::path oak = fs::path(VELTRUM_SAMPLE_DIR) / "oak.png";
    ASSERT_FALSE(fs::exists(elsewhere.Path() / "oak.png"));

    desktop::QtImageLoader inElsewhere(elsewhere.Path());
    EXPECT_EQ(inElsewhere.Load("oak.png"), nullptr);
    EXPECT_NE(inElsewhere.Load(oak.string()), nullptr);
    desktop::QtImageLoader inSample(VELTRUM_SAMPLE_DIR);
    EXPECT_NE(inSample.Load("oak.png"), nullptr);
}

} // namespace
} // namespace robustness
