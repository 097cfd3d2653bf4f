// placeholder
#include "ui/MainForm.h"
namespace ui {
void MainForm::AttachPlaceAndDateHandlers() {}
void MainForm::LocationStep() {}
void MainForm::GridStep() {}
void MainForm::DateStep() {}
void MainForm::MeasureSetUp() {}
}
