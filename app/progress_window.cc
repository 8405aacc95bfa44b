/*
 * Builds the modal progress window above the main window and updates its label and bar; Set pulses
 * the bar for a negative share and caps shares above 1 at a full bar.
 */
#include "app/progress_window.h"

#include "app/display_text.h"
#include "app/forms.h"
#include "app/form1.h"

TProgressWindow::TProgressWindow() {
  set_title("Speichern");
  set_modal(true);
  set_deletable(false);
  set_resizable(false);
  set_border_width(12);
  if (Form1) set_transient_for(*Form1);
  // Centred on the main window only while it is visible, otherwise on the screen.
  set_position(Form1 && Form1->get_visible() ? Gtk::WIN_POS_CENTER_ON_PARENT : Gtk::WIN_POS_CENTER);
  set_default_size(360, -1);
  Text.set_line_wrap(true);
  Text.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  Text.set_max_width_chars(50);
  Box.pack_start(Text, Gtk::PACK_SHRINK);
  Box.pack_start(Bar, Gtk::PACK_SHRINK);
  add(Box);
  // The work ends the window; the window manager's close button does not.
  signal_delete_event().connect([](GdkEventAny*) { return true; });
  show_all_children();
}

void TProgressWindow::Set(const std::string& text, double done) {
  const Glib::ustring shown = DisplayText(text);
  // The label is reset only when the shown text changes.
  if (Text.get_text() != shown) Text.set_text(shown);
  if (done < 0) {
    Bar.pulse();
  } else {
    Bar.set_fraction(done > 1 ? 1.0 : done);
  }
}
