#pragma once
/// The small window that shows how far a long save or export is.

#include <gtkmm.h>

#include <string>

/// A modal window above the main window with a text and a progress bar; it
/// cannot be closed, so input to the main window waits while it shows.
class TProgressWindow : public Gtk::Window {
public:
  TProgressWindow();

  /// Shows Text and the share Done (0 to 1); below 0 the bar only moves,
  /// to show that the work goes on.
  void Set(const std::string& text, double done);

private:
  Gtk::Box Box{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label Text;
  Gtk::ProgressBar Bar;
};
