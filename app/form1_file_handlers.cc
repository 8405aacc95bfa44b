// Load and save handlers of the main window: thin calls of the file commands.
#include "app/form1.h"

#include "app/display_text.h"
#include "commands/load_save_commands.h"

void TForm1::Laden1Click() {
  // CurrentPolynomial keeps the file's bytes; the edit line shows them as
  // valid text.
  LoadCommand(OpenDialog1, [this](const std::string& text) { Edit1.set_text(DisplayText(text)); });
}

void TForm1::Speichern1Click() { SaveCommand(SaveDialog1); }
