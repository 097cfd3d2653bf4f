// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartUp.h"

#include "data/SpeciesLoader.h"
#include "ui/FixedValues.h"

#include <variant>

namespace app {

// Runs start-up as one straight sequence in which loading yields either species data, moved into
// the form, or a fault that ends the program early.
bool StartUp(ui::MainForm& form, help::HelpSystem& help, data::FileSystem& files,
             data::LineReader& reader) {
    help.HelpOn = false;
    form.StartNeutral();

    auto loaded = data::LoadSpeciesData(
        files, reader, [&form](const std::string& setting) { form.ApplyDisplaySetting(setting); });
    if (const auto* fault = std::get_if<data::DataFileError>(&loaded)) {
        form.EndWithFault(data::DataFileErrorTitle, data::DataFileErrorText(*fault, ui::LineBreak));
        return false;
    }
    form.UseSpeciesData(std::move(std::get<data::SpeciesData>(loaded)));

    form.Show();
    // The setting is read back from the form because the loaded data has been moved from by now.
    help.ApplyHelpSetting(form.Species().HelpSetting);
    return true;
}

} // namespace app
