// The program block: the application, the three windows and the event loop.
#include "app/form1.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/forms.h"
#include "app/gtk_dialogs.h"
#include "commands/gl/png_export_command.h"
#include "commands/gl/svg_export_command.h"
#include "commands/view_exports.h"
#include "exact/gmp_memory.h"
#include "view/gl/sdl_window_gl.h"

#include <gtkmm.h>

#include <clocale>
#include <csignal>
#include <string>
#include <vector>

TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;

int main(int argc, char** argv) {
  // Before any exact number: out of memory inside GMP then fails the
  // computation with its dialog instead of aborting the program.
  InstallGmpMemoryFunctions();
  // Before GTK starts its threads: the hints go into the environment.
  SetSDLHints();
  // A file size limit (ulimit -f) makes a save fail with its error dialog
  // instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // The program's parameters are its own: GTK sees only the program name.
  const std::vector<std::string> params(argv + 1, argv + argc);
  int gtkArgc = 1;
  char* gtkArgvData[] = {argv[0], nullptr};
  char** gtkArgv = gtkArgvData;
  Gtk::Main application(gtkArgc, gtkArgv);
  // Number texts never depend on the locale.
  std::setlocale(LC_NUMERIC, "C");
  Glib::set_application_name("Kalvendor");

  // Set up: dialogs and the exports that draw with OpenGL, then the main
  // window (its creation does the whole start-up), then the two hidden
  // dialogs.
  TGtkDialogs dialogs(ProcessSDLEvents);
  SetDialogs(&dialogs);
  RegisterViewExports({ExportPNG, ExportSVG});
  TForm1 form1(params);
  // While there is room: the out-of-memory dialog's fonts stay loaded.
  dialogs.PrepareOutOfMemoryDialog();
  TForm2 form2;
  Form2 = &form2;
  TForm3 form3;
  Form3 = &form3;

  // Run: everything from here on happens in event handlers and the frame tick.
  Gtk::Main::run(form1);

  // The main window was hidden by other means than closing it: end as always.
  ShutdownSDL();
}
