#include "app/form2.h"

#include "app/integer_reader.h"
#include "platform/out_of_memory.h"
#include "scene/state.h"

#include <algorithm>
#include <string>

namespace {

/// The theme's paddings and minimum heights shrunk to the dialog's fixed layout.
constexpr char CompactCss[] = R"css(
window.kalv-form2 entry { min-height: 0; padding: 0 4px; margin: 0; }
window.kalv-form2 button { min-height: 0; padding: 0 4px; margin: 0; }
)css";

/// A half-width as stored by the dialog: the field read as an integer, at least 1.
int32_t HalfWidthOf(const Gtk::Entry& edit) {
  return std::max<int32_t>(ReadInteger(edit.get_text().raw()), 1);
}

/// Places W at (Left, Top) in Area with the given size.
void Place(Gtk::Fixed& area, Gtk::Widget& w, int left, int top, int width, int height) {
  w.set_size_request(width, height);
  area.put(w, left, top);
}

}  // namespace

TForm2::TForm2() {
  set_title("Zeichenbereich ändern");
  set_default_size(300, 170);
  set_size_request(300, 170);
  set_resizable(false);
  move(220, 220);
  auto css = Gtk::CssProvider::create();
  css->load_from_data(CompactCss);
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  get_style_context()->add_class("kalv-form2");

  Label1.set_text("max_x=");
  Label2.set_text("max_y=");
  Label3.set_text("max_z=");
  for (Gtk::Label* l : {&Label1, &Label2, &Label3}) {
    l->set_xalign(0.0f);
    l->set_yalign(0.5f);
  }
  for (Gtk::Entry* e : {&Edit1, &Edit2, &Edit3}) e->set_width_chars(1);
  Button1.set_label("OK");

  Place(ClientArea, Label1, 16, 20, 54, 20);
  Place(ClientArea, Label2, 16, 52, 54, 20);
  Place(ClientArea, Label3, 16, 84, 54, 20);
  // Added in tab order: the three fields, then the button.
  Place(ClientArea, Edit1, 85, 16, 200, 23);
  Place(ClientArea, Edit2, 85, 48, 200, 23);
  Place(ClientArea, Edit3, 85, 80, 200, 23);
  Place(ClientArea, Button1, 113, 125, 75, 30);
  add(ClientArea);
  ClientArea.show_all();

  Button1.signal_clicked().connect([this] { RunCatchingFailures([this] { Button1Click(); }); });
}

void TForm2::ShowWithCurrentBox() {
  Edit1.set_text(std::to_string(MaxX));
  Edit2.set_text(std::to_string(MaxY));
  Edit3.set_text(std::to_string(MaxZ));
  move(220, 220);
  set_focus(Edit1);
  present();
  Edit1.grab_focus();
}

void TForm2::Button1Click() {
  hide();
  // A running computation copied the box at its start, so storing at once
  // cannot reach it; the next computation uses the new box.
  MaxX = HalfWidthOf(Edit1);
  MaxY = HalfWidthOf(Edit2);
  MaxZ = HalfWidthOf(Edit3);
  RequestFrame();
}

bool TForm2::on_delete_event(GdkEventAny*) {
  hide();
  return true;
}
