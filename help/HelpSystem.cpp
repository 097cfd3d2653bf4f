// SPDX-License-Identifier: GPL-3.0-or-later
// The help window's handlers and the lookup of a topic in "Veltrum.TXT".
//
// The lookup keeps the file's old habits on purpose: a body line holding "]" is taken for a
// header when the wanted topic has not been reached yet, "[END]" only counts while a header is
// looked for, and comment and empty lines vanish from topic texts too.

#include "help/HelpSystem.h"

#include "calc/NumberText.h"
#include "calc/TextCase.h"
#include "data/Bounds.h"
#include "ui/FixedValues.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace help {

namespace {

constexpr std::string_view LineBreakMark = "{Cr}";

// The number of a header line: read from its second character up to the first "]", so that
// '[12]Title' reads '12]'. Empty when it cannot be a 16-bit topic number.
std::optional<std::int16_t> HeaderNumber(std::string_view line, std::size_t bracket) {
    const std::optional<double> value = calc::ReadNumber(line.substr(1, bracket));
    if (!value)
        return std::nullopt;
    return calc::RoundTo16(*value);
}

} // namespace

HelpSystem::HelpSystem(ui::WindowModel& model, ui::MainForm& form, data::FileSystem& files,
                       data::LineReader& reader)
    : m_model(model), m_form(form), m_files(files), m_reader(reader) {
    m_form.SetHelpHook(this);
    ui::Form1Window& f = model.Form1;
    // The labels and the picture that show a topic of their own when clicked.
    const std::pair<ui::Control*, std::int16_t> topicClicks[] = {
        {&f.Species, ui::SpeciesTopic},
        {&f.TotalAge, ui::TotalAgeTopic},
        {&f.PlantingYear, ui::PlantingYearTopic},
        {&f.VersionLevel, ui::AboutTopic},
        {&f.SeeAlso, ui::AboutTopic},
        {&f.TreePicture, ui::PictureTopic}};
    for (const auto& [control, topic] : topicClicks) {
        model.On(*control).Click = [this, topic = topic] {
            m_form.SetHelpTopic(topic);
            ShowCurrentTopic();
        };
    }
    model.OnClick(f.MenuHelpHelp) = [this] { ToggleHelp(); };

    ui::WindowHandlers& window = model.On(model.HelpVeltrum);
    window.Load = [this] { ShowCurrentTopic(); };
    // The user closed the help window.
    window.Unload = [this] { HelpOn = false; };
}

void HelpSystem::ShowCurrentTopic() {
    if (!HelpOn)
        return;
    if (const std::unique_ptr<data::InputFile> input = m_files.Open(HelpFileName)) {
        // However large the file, one lookup reads only so much of it.
        data::TextFile file(*input, data::MaxHelpLookupBytes);
        ShowTopicFrom(file);
    }
    // Also after a lookup that found nothing: the user keeps their place in the entry.
    GiveFocusBack();
}

void HelpSystem::ShowTopicFrom(data::TextFile& file) {
    ui::HelpVeltrumWindow& window = m_model.HelpVeltrum;
    const std::string& line = m_reader.CurrentLine;
    while (m_reader.ReadDataLine(file)) {
        if (line == "[END]")
            return;
        const std::size_t bracket = line.find(']');
        if (bracket == std::string::npos || HeaderNumber(line, bracket) != m_form.HelpTopic())
            continue;

        HelpText.clear();
        const std::string title = line.substr(bracket + 1);
        // A topic that runs to the end of the file, with no "[" line after it, shows what it has.
        while (m_reader.ReadDataLine(file) && !line.starts_with('['))
            AppendBodyLine(line);
        // One that a bound of the reader cut short is not available, like a missing one.
        if (file.Refused())
            return;
        window.Title.Caption = title;
        window.TopicBody.Text = HelpText;
        return;
    }
}

void HelpSystem::GiveFocusBack() {
    // Only the topics of the entry fields have a field to go back to.
    const std::array<ui::Control*, 9> fields = ui::EntryFields(m_model.Form1);
    const int topic = m_form.HelpTopic();
    if (topic >= 1 && topic <= static_cast<int>(fields.size()))
        m_model.SetFocus(*fields[static_cast<std::size_t>(topic - 1)]);
}

void HelpSystem::AppendBodyLine(std::string_view line) {
    for (std::size_t mark = line.find(LineBreakMark); mark != std::string_view::npos;
         mark = line.find(LineBreakMark)) {
        HelpText.append(line.substr(0, mark)).append(ui::LineBreak);
        line.remove_prefix(mark + LineBreakMark.size());
    }
    HelpText.append(line).append(ui::ParagraphBreak);
}

void HelpSystem::ToggleHelp() {
    if (!HelpOn) {
        // Shown without activating it, so the field in use keeps the keyboard focus.
        m_model.Show(m_model.HelpVeltrum, /*activate=*/false);
        m_model.HelpVeltrum.Enabled = true;
        HelpOn = true;
    } else {
        m_model.Hide(m_model.HelpVeltrum);
        HelpOn = false;
    }
    ShowCurrentTopic();
}

void HelpSystem::ApplyHelpSetting(const std::string& helpSetting) {
    const std::string setting = calc::FoldedCase(helpSetting);
    if (setting == "on") {
        HelpOn = true;
        // Its Load shows the current topic.
        m_model.Show(m_model.HelpVeltrum, /*activate=*/false);
        m_model.HelpVeltrum.Enabled = true;
    } else if (setting == "off") {
        m_model.Load(m_model.HelpVeltrum);
    }
}

} // namespace help
