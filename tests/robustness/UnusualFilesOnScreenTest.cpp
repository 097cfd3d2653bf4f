// SPDX-License-Identifier: GPL-3.0-or-later
// Files that are not what they seem, met by the real Qt side: a picture that is a FIFO, a
// socket or a device gives an empty box without waiting for a writer or reading for ever, and a
// huge line without a blank, in the notes default and in a help topic, reaches the widgets
// bounded, in a form they lay out quickly (bench/binding times it: HugeLineLayout). No limit
// here is the speed: each is one that only a hang, or minutes of layout, would pass.

#include "desktop/Binding.h"
#include "desktop/DisplayText.h"
#include "desktop/QtPlatform.h"
#include "tests/robustness/SpecialFiles.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace robustness {
namespace {

namespace fs = std::filesystem;
using testsupport::PrintTo;

// What only a hang passes: far beyond what a loaded machine or a sanitizer's build takes.
constexpr int HangMilliseconds = 45'000;

struct SpecialPictureRow {
    const char* name;
    Special made;
};

class SpecialPicture : public testing::TestWithParam<SpecialPictureRow> {
protected:
    // Opened by name, a FIFO would wait for a writer for ever.
    void SetUp() override { ::alarm(60); }
    void TearDown() override { ::alarm(0); }
    testsupport::TempFolder m_folder{"veltrum-pictures"};
};

TEST_P(SpecialPicture, GivesNoPicture) {
    const fs::path path = m_folder / "tree.png";
    ASSERT_EQ(MakeSpecial(path, GetParam().made), "");
    desktop::QtImageLoader loader;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(loader.Load(path.string()), nullptr);
    // A loader that waited for a FIFO's writer would wait for ever (until the alarm).
    EXPECT_LT(timer.elapsed(), HangMilliseconds);
}

const SpecialPictureRow SpecialPictureRows[] = {
    {"Fifo", Special::Fifo},
    {"Socket", Special::Socket},
    {"DevZeroLink", Special::DevZeroLink},
};

INSTANTIATE_TEST_SUITE_P(Files, SpecialPicture, testing::ValuesIn(SpecialPictureRows),
                         testsupport::RowName);

// 1 MiB of letters without a blank: as it is, Qt's line layout takes minutes over it.
std::string Letters() {
    std::string text(std::size_t{1} << 20, 'x');
    for (std::size_t i = 0; i < text.size(); i += 26) {
        text[i] = 'a' + static_cast<char>(i / 26 % 26);
    }
    return text;
}

TEST(HugeLineOnScreen, ReachesTheWidgetsBounded) {
    const std::string letters = Letters();
    std::string treesDat = testsupport::SampleTreesDat("more", "ON");
    const std::string notes = "Notes about this tree";
    treesDat.replace(treesDat.find(notes), notes.size(), letters);
    testsupport::ModelHarness h(treesDat);
    h.files.files["Veltrum.TXT"] = "[1]Tree type\r\n" + letters + "\r\n[END]\r\n";
    ASSERT_TRUE(h.Start());
    // The model keeps the texts whole; only what the widgets are given is bounded.
    ASSERT_EQ(h.f.MiscNotes.Text, letters);
    ASSERT_EQ(h.model.HelpVeltrum.TopicBody.Text, letters + "\r\n\r\n");

    QElapsedTimer timer;
    timer.start();
    desktop::Binding binding(h.model);
    QWidget* main = binding.WindowWidget(ui::WindowId::Form1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main, HangMilliseconds));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(binding.WindowWidget(ui::WindowId::HelpVeltrum),
                                             HangMilliseconds));
    for (QWidget* w :
         {binding.WidgetOf(h.f.MiscNotes), binding.WidgetOf(h.model.HelpVeltrum.TopicBody)}) {
        w->repaint();
    }
    QApplication::processEvents();
    // The whole line laid out takes minutes; the bounded text takes a fraction of a second,
    // many times that on a loaded machine under the sanitizers, never this.
    EXPECT_LT(timer.elapsed(), HangMilliseconds);

    for (const ui::TextBox* box : {&h.f.MiscNotes, &h.model.HelpVeltrum.TopicBody}) {
        auto* edit = qobject_cast<QPlainTextEdit*>(binding.WidgetOf(*box));
        ASSERT_NE(edit, nullptr) << box->name;
        EXPECT_LE(edit->toPlainText().toUtf8().size(), desktop::MaxDisplayTextBytes) << box->name;
    }
}

} // namespace
} // namespace robustness
