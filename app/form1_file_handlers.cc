// Load and save handlers of the main window.
#include "app/form1.h"

void TForm1::Laden1Click() {}

void TForm1::Speichern1Click() {}
