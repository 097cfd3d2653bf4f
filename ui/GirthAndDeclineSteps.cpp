// placeholder
#include "ui/MainForm.h"
namespace ui {
void MainForm::AttachGirthAndDeclineHandlers() {}
void MainForm::GirthStep() {}
void MainForm::DeclineStep() {}
}
