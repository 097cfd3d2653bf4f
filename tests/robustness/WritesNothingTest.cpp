// SPDX-License-Identifier: GPL-3.0-or-later
// A whole estimate, help on, run in a folder that holds the sample data, leaves every file of
// the folder as it was: the program only ever reads.

#include "app/Program.h"
#include "data/FileSystem.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace robustness {
namespace {

namespace fs = std::filesystem;

struct FileState {
    bool folder = false;
    std::uintmax_t size = 0;
    fs::file_time_type modified;
    fs::perms permissions = fs::perms::none;
    std::string contents;
    bool operator==(const FileState&) const = default;
};

// Every entry under the folder, the folder itself included (its time changes with its names).
std::map<std::string, FileState> Snapshot(const fs::path& folder) {
    std::map<std::string, FileState> state;
    auto add = [&](const fs::path& path) {
        FileState s;
        s.folder = fs::is_directory(path);
        s.modified = fs::last_write_time(path);
        s.permissions = fs::status(path).permissions();
        if (!s.folder) {
            s.size = fs::file_size(path);
            std::ifstream in(path, std::ios::binary);
            s.contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        state[fs::relative(path, folder).generic_string()] = std::move(s);
    };
    add(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        add(entry.path());
    }
    return state;
}

void Enter(ui::WindowModel& model, ui::Control& control) {
    int key = ui::KeyEnter;
    model.UserKeyPress(control, key);
}

class WritesNothing : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Trees.dat", "Veltrum.TXT", "oak.png", "beech.png", "plane.png"}) {
            fs::copy_file(fs::path(VELTRUM_SAMPLE_DIR) / name, m_folder / name);
        }
        m_before = Snapshot(m_folder);
        m_workIn = std::make_unique<testsupport::WorkIn>(m_folder);
    }
    void TearDown() override { m_workIn.reset(); }

    testsupport::TempFolder m_temp{"veltrum-writes"};
    const fs::path& m_folder = m_temp.Path();
    std::unique_ptr<testsupport::WorkIn> m_workIn;
    std::map<std::string, FileState> m_before;
};

TEST_F(WritesNothing, ThroughAWholeEstimateWithHelpOn) {
    testsupport::FakePlatform platform;
    data::FolderFiles files;
    app::Program program{platform.Get(), files};
    ui::WindowModel& model = program.model;
    help::HelpSystem& help = program.help;
    ui::Form1Window& f = model.Form1;

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(help.HelpOn) << "the sample data switches help on";

    f.TreeType.Select(0);
    model.UserDblClick(f.TreeType);
    Enter(model, f.Location);
    Enter(model, f.GridRef);
    Enter(model, f.MeasureDate);
    Enter(model, f.TreeCategory);
    Enter(model, f.UnitsOfMeasurement);
    f.StemGirth.Text = "300";
    Enter(model, f.StemGirth);
    f.DeclineYears.Text = "10";
    Enter(model, f.DeclineYears);
    // The estimate ran to its end, on the data and help topics of the folder.
    EXPECT_EQ(model.BeepCount(), 0);
    EXPECT_TRUE(f.TotalAge.Enabled);
    EXPECT_EQ(f.TotalAge.ForeColor, ui::ResultText);
    EXPECT_NE(f.TotalAge.Caption, "0");
    EXPECT_EQ(model.HelpVeltrum.Title.Caption, "Notes");
    EXPECT_NE(
        std::find(platform.images.requested.begin(), platform.images.requested.end(), "oak.png"),
        platform.images.requested.end());

    // The size toggle, help off and on, the About box and the end of the program.
    model.UserClick(f.PageSize);
    model.UserMenu(f.MenuHelpHelp);
    model.UserMenu(f.MenuHelpHelp);
    model.UserMenu(f.MenuHelpAbout);
    model.UserMenu(f.MenuFileExit);

    EXPECT_TRUE(model.Ended());

    const std::map<std::string, FileState> after = Snapshot(m_folder);
    for (const auto& [name, state] : m_before) {
        const auto found = after.find(name);
        ASSERT_NE(found, after.end()) << name << " is gone";
        EXPECT_TRUE(found->second == state) << name << " changed";
    }
    for (const auto& [name, state] : after) {
        EXPECT_TRUE(m_before.count(name)) << name << " was written";
    }
}

} // namespace
} // namespace robustness
