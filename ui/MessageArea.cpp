// placeholder
#include "ui/MainForm.h"
namespace ui {
void MainForm::ErrorMessageSet() {}
void MainForm::ErrorMessageReset() {}
}
