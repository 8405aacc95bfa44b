#include "app/form3.h"

#include "scene/state.h"

#include <algorithm>

namespace {

/// The range of the PNG factor.
constexpr int kMinScale = 1;
constexpr int kMaxScale = 100;

}  // namespace

TForm3::TForm3() {
  set_title("PNG-Einstellungen ändern");
  set_default_size(300, 130);
  set_size_request(300, 130);
  set_resizable(false);
  move(200, 200);

  Label3.set_text("Bilder mit Faktor skalieren");
  Label3.set_xalign(0.0f);
  Label3.set_size_request(166, 20);
  ClientArea.put(Label3, 16, 34);
  Button1.set_label("OK");
  Button1.set_size_request(75, 30);
  ClientArea.put(Button1, 112, 80);
  add(ClientArea);

  FormCreate();
  ClientArea.show_all();

  Button1.signal_clicked().connect(sigc::mem_fun(*this, &TForm3::Button1Click));
}

void TForm3::FormCreate() {
  ScaleSpinEdit.set_range(kMinScale, kMaxScale);
  ScaleSpinEdit.set_increments(1, 10);
  ScaleSpinEdit.set_digits(0);
  ScaleSpinEdit.set_numeric(true);
  ScaleSpinEdit.set_update_policy(Gtk::UPDATE_IF_VALID);
  ScaleSpinEdit.set_value(kMinScale);
  ScaleSpinEdit.set_width_chars(1);
  ScaleSpinEdit.set_size_request(55, -1);
  ClientArea.put(ScaleSpinEdit, 216, 32);
}

void TForm3::ShowWithCurrentScale() {
  ScaleSpinEdit.set_value(std::clamp<int>(PNGScale, kMinScale, kMaxScale));
  move(200, 200);
  present();
  Button1.grab_focus();
}

void TForm3::Button1Click() {
  hide();
  // Takes in text typed but not yet confirmed, brought into range.
  ScaleSpinEdit.update();
  PNGScale = std::clamp(ScaleSpinEdit.get_value_as_int(), kMinScale, kMaxScale);
}

bool TForm3::on_delete_event(GdkEventAny*) {
  hide();
  return true;
}
