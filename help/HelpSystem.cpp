// placeholder
#include "help/HelpSystem.h"
namespace help {
HelpSystem::HelpSystem(ui::MainForm& form, data::FileSystem& files, data::LineReader& reader)
    : m_form(form), m_files(files), m_reader(reader) {}
void HelpSystem::IsHelpOn() {}
void HelpSystem::CheckLine(std::string) {}
void HelpSystem::MenuHelpHelpClick() {}
void HelpSystem::StartUpHelp(const std::string&) {}
} // namespace help
