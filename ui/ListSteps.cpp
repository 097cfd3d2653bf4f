// placeholder
#include "ui/MainForm.h"
namespace ui {
void MainForm::AttachListHandlers() {}
void MainForm::TestSelectedTreeType() {}
void MainForm::TestTreeCategory() {}
void MainForm::TestUnitsOfMeasurement() {}
}
