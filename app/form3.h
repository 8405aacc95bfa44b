#pragma once
/// The PNG-factor dialog "PNG-Einstellungen ändern": a spin button from 1 to
/// 100 for PNGScale and "OK". Non-modal; created hidden, only shown and
/// hidden again. Its close control hides it and stores nothing.

#include <gtkmm.h>

/// The PNG-factor dialog window with its fixed layout.
class TForm3 : public Gtk::Window {
public:
  /// Builds the hidden window (FormCreate adds the spin button).
  TForm3();

  Gtk::Fixed ClientArea;
  Gtk::Label Label3;
  Gtk::Button Button1;
  /// The factor input, 1 to 100; made by FormCreate.
  Gtk::SpinButton ScaleSpinEdit;

  /// Creation handler: puts the spin button into the layout with its range.
  void FormCreate();
  /// Sets the spin button to PNGScale, shows the dialog, brings it to the
  /// front and focuses "OK".
  void ShowWithCurrentScale();
  /// "OK": hides the dialog and stores the spin button's value as PNGScale.
  void Button1Click();

protected:
  /// The close control only hides the window.
  bool on_delete_event(GdkEventAny* event) override;
};
