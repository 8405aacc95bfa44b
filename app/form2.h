#pragma once
/// The drawing-box dialog "Zeichenbereich ändern": three fields for the
/// half-widths MaxX, MaxY, MaxZ and "OK". Non-modal; created hidden, only
/// shown and hidden again. Its close control hides it and stores nothing.

#include <gtkmm.h>

/// The drawing-box dialog window with its fixed layout.
class TForm2 : public Gtk::Window {
public:
  /// Builds the hidden window with its fixed 300 x 170 layout.
  TForm2();

  Gtk::Fixed ClientArea;
  Gtk::Label Label1, Label2, Label3;
  Gtk::Entry Edit1, Edit2, Edit3;
  Gtk::Button Button1;

  /// Fills the fields from the current drawing box, shows the dialog, brings
  /// it to the front and focuses the first field.
  void ShowWithCurrentBox();
  /// "OK": hides the dialog and stores the three fields as the drawing box,
  /// each value below 1 as 1; asks for a frame.
  void Button1Click();

protected:
  /// The close control only hides the window.
  bool on_delete_event(GdkEventAny* event) override;
};
