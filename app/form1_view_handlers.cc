// View-command and dialog-opening handlers of the main window: each calls
// its command and shows the caption the command hands back.
#include "app/form1.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/forms.h"
#include "scene/state.h"
#include "view/view_commands.h"
#include "view/gl/view_commands_gl.h"

// Form2 is non-modal, so this call returns as soon as the dialog shows, and this frame still draws
// the old box; the dialog's OK stores the new box and asks for its own frame.
void TForm1::Einstellungen1Click() {
  Form2->ShowWithCurrentBox();
  RequestFrame();
}

// Form3 is non-modal and returns at once; its OK stores PNGScale without asking for a frame.
void TForm1::MenuItem33Click() {
  Form3->ShowWithCurrentScale();
  RequestFrame();
}

void TForm1::MenuItem31Click() { DrawColorCommand(); }
void TForm1::MenuItem32Click() { BackgroundColorCommand(); }
// The command switches the state and hands back the caption for the item to show.
void TForm1::MenuItem9Click() { MenuItem9.set_label(ToggleAxesCommand()); }
void TForm1::MenuItem29Click() { MenuItem29.set_label(ToggleDepthTestCommand()); }

// The argument is the tenth in the caption: 0 for "Transparenz=0.0" up to 9 for "Transparenz=0.9".
void TForm1::Transparenz01Click() { MenuItem29.set_label(TransparencyCommand(0)); }
void TForm1::Transparenz011Click() { MenuItem29.set_label(TransparencyCommand(1)); }
void TForm1::Transparenz021Click() { MenuItem29.set_label(TransparencyCommand(2)); }
void TForm1::Transparenz031Click() { MenuItem29.set_label(TransparencyCommand(3)); }
void TForm1::Transparenz041Click() { MenuItem29.set_label(TransparencyCommand(4)); }
void TForm1::Transparenz051Click() { MenuItem29.set_label(TransparencyCommand(5)); }
void TForm1::Transparenz061Click() { MenuItem29.set_label(TransparencyCommand(6)); }
void TForm1::Transparenz071Click() { MenuItem29.set_label(TransparencyCommand(7)); }
void TForm1::Transparenz081Click() { MenuItem29.set_label(TransparencyCommand(8)); }
void TForm1::Transparenz091Click() { MenuItem29.set_label(TransparencyCommand(9)); }

// The signed step is the one in the caption, from +50 down to -50.
void TForm1::Vergroessern1Click() { ZoomCommand(1); }
void TForm1::Bildvergrern101Click() { ZoomCommand(10); }
void TForm1::Zoomen501Click() { ZoomCommand(50); }
void TForm1::Verkleinern1Click() { ZoomCommand(-1); }
void TForm1::Bildverkleinern101Click() { ZoomCommand(-10); }
void TForm1::Zoomen502Click() { ZoomCommand(-50); }
void TForm1::Einpassen1Click() { FitCommand(); }
