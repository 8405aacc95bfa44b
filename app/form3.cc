/*
 * Builds the PNG-factor dialog once and hides it between uses. ShowWithCurrentScale loads PNGScale
 * into the spin button and shows the window, and OK reads the button back into PNGScale. The value
 * is kept within 1 to 100 on both the way in and the way out.
 */
#include "app/form3.h"

#include "platform/out_of_memory.h"
#include "scene/state.h"

#include <algorithm>

namespace {

/// The range of the PNG factor.
constexpr int kMinScale = 1;
constexpr int kMaxScale = 100;

/// The theme's paddings and minimum sizes shrunk to the dialog's fixed
/// layout, so that the spin button keeps its width of 55 pixels.
constexpr char CompactCss[] = R"css(
window.kalv-form3 button { min-height: 0; padding: 0 4px; margin: 0; }
window.kalv-form3 spinbutton { min-height: 0; }
window.kalv-form3 spinbutton entry { min-width: 0; min-height: 0; padding: 0 1px; margin: 0; }
window.kalv-form3 spinbutton button { min-width: 0; min-height: 0; padding: 0; margin: 0; }
)css";

}  // namespace

TForm3::TForm3() {
  set_title("PNG-Einstellungen ändern");
  set_default_size(300, 130);
  set_size_request(300, 130);
  set_resizable(false);
  move(200, 200);
  auto css = Gtk::CssProvider::create();
  css->load_from_data(CompactCss);
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  get_style_context()->add_class("kalv-form3");

  Label3.set_text("Bilder mit Faktor skalieren");
  Label3.set_xalign(0.0f);
  Label3.set_size_request(166, 20);
  ClientArea.put(Label3, 16, 34);
  Button1.set_label("OK");
  Button1.set_size_request(75, 30);
  ClientArea.put(Button1, 112, 80);
  add(ClientArea);

  // Runs after ClientArea is filled and before show_all, so the spin button it places is shown
  // with the rest.
  FormCreate();
  ClientArea.show_all();

  Button1.signal_clicked().connect([this] { RunCatchingFailures([this] { Button1Click(); }); });
}

void TForm3::FormCreate() {
  ScaleSpinEdit.set_range(kMinScale, kMaxScale);
  ScaleSpinEdit.set_increments(1, 10);
  ScaleSpinEdit.set_digits(0);
  ScaleSpinEdit.set_numeric(true);
  ScaleSpinEdit.set_update_policy(Gtk::UPDATE_ALWAYS);
  ScaleSpinEdit.set_value(kMinScale);
  ScaleSpinEdit.set_width_chars(3);  // "100" stays readable
  ScaleSpinEdit.set_size_request(55, -1);
  ClientArea.put(ScaleSpinEdit, 216, 32);
}

void TForm3::ShowWithCurrentScale() {
  // PNGScale is clamped before it is shown, so a stored value outside the range, such as 0,
  // appears as 1.
  ScaleSpinEdit.set_value(std::clamp<int>(PNGScale, kMinScale, kMaxScale));
  move(200, 200);
  set_focus(Button1);
  present();
  Button1.grab_focus();
}

void TForm3::Button1Click() {
  hide();
  // Takes in text typed but not yet confirmed, brought into range.
  ScaleSpinEdit.update();
  // Clamped again after the update, so typed text of 250 ends as 100.
  PNGScale = std::clamp(ScaleSpinEdit.get_value_as_int(), kMinScale, kMaxScale);
}

// Returning true stops the default handling, so the window stays alive for its next showing.
bool TForm3::on_delete_event(GdkEventAny*) {
  hide();
  return true;
}
