// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Program.h"

#include "app/StartUp.h"

namespace app {

// Builds each service before those that take it, the reader included since members follow
// declaration order, and runs start-up ahead of the pending focus.
Program::Program(ui::Platform platform, data::FileSystem& programFiles)
    : files(programFiles), model(platform), form(model), help(model, form, files, reader) {}

bool Program::StartUp() {
    return app::StartUp(form, help, files, reader);
}

bool Program::Start() {
    const bool started = StartUp();
    model.RunPendingFocus();
    return started;
}

} // namespace app
