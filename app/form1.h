#pragma once
/// The main window: a fixed strip with the polynomial edit line, the draw
/// button and the menu bar. Its handlers are thin: each reads its widget and
/// calls the command of its subsystem.

#include "platform/dialogs.h"

#include <gtkmm.h>

#include <cstdint>
#include <string>
#include <vector>

/// The main window "Kalvendor" with every component and handler of its layout.
class TForm1 : public Gtk::Window {
public:
  /// Builds the window and runs FormCreate (the whole start-up) with the
  /// command-line parameters (without the program name).
  explicit TForm1(const std::vector<std::string>& params);
  /// Runs FormDestroy.
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Layout containers: the menu bar above the 900 x 30 client area.
  Gtk::Box MainBox{Gtk::ORIENTATION_VERTICAL};
  Gtk::Fixed ClientArea;

  // Components.
  Gtk::Entry Edit1;
  Gtk::Button Button1;
  /// The 40 ms frame timer (a Glib timeout), running from the window's creation.
  sigc::connection Timer1;
  /// File dialog settings; the file name is kept between uses.
  TFileDialogRequest OpenDialog1;
  TFileDialogRequest SaveDialog1;

  // Menu bar and its menus.
  Gtk::MenuBar MainMenu1;
  Gtk::Menu DateiMenu, ExtrasMenu, TransparenzMenu, ZoomenMenu, FarbschemaMenu;
  Gtk::MenuItem MenuItem1, MenuItem2, MenuItem3, MenuItem4, MenuItem5, MenuItem6, MenuItem7,
      MenuItem8, MenuItem9, MenuItem10, MenuItem11, MenuItem12, MenuItem13, MenuItem14, MenuItem15,
      MenuItem16, MenuItem17, MenuItem18, MenuItem19, MenuItem20, MenuItem21, MenuItem22,
      MenuItem23, MenuItem24, MenuItem25, MenuItem26, MenuItem27, MenuItem28, MenuItem29,
      MenuItem30, MenuItem31, MenuItem32, MenuItem33;

  // Start-up, window and timer handlers (app/form1.cc).
  /// All start-up work: usage text, defaults, command line, drawing window, GL check.
  void FormCreate(const std::vector<std::string>& params);
  /// Opens the drawing window, prepares OpenGL and lays out the window;
  /// returns OpenGL's version text.
  std::string InitSDLAndGL(int32_t samples);
  /// Lays out the edit line and the button in the client area.
  void FormResize();
  /// Closing the main window ends the program.
  void FormClose();
  /// Releases the drawing's resources (the quadric of the arrowheads).
  void FormDestroy();
  /// Requests a frame.
  void FormPaint();
  /// The frame tick: the jobs that waited, the drawing window's events, the frame.
  void Timer1Timer();

  // Draw command and random polynomials (app/form1.cc).
  /// Enter in the edit line runs the draw command; the key is swallowed.
  bool Edit1KeyPress(GdkEventKey* key);
  /// "Zeichne": computes the polynomial of the edit line.
  void Button1Click();
  /// "Zufällige Grad-2-Hyperfläche".
  void ZuflligeHyperflche1Click();
  /// "Zufällige Grad-3-Hyperfläche".
  void ZuflligeGrad3Hyperflche1Click();
  /// "Programm beenden".
  void MenuItem1Click();

  // Load and save (app/form1_file_handlers.cc).
  /// "Laden": loads a file chosen in the open dialog (or preset by the command line).
  void Laden1Click();
  /// "Speichern": saves or exports to a file chosen in the save dialog.
  void Speichern1Click();

  // View commands and dialogs (app/form1_view_handlers.cc).
  /// "Zeichenbereich ändern": the drawing-box dialog.
  void Einstellungen1Click();
  /// "PNG-Einstellungen ändern": the PNG-factor dialog.
  void MenuItem33Click();
  /// "Zeichenfarbe wählen".
  void MenuItem31Click();
  /// "Hintergrundfarbe wählen".
  void MenuItem32Click();
  /// "Achsen zeigen" / "Achsen verbergen".
  void MenuItem9Click();
  /// "Tiefenpuffer deaktivieren" / "Tiefenpuffer aktivieren".
  void MenuItem29Click();
  /// "Transparenz=0.0" ... "Transparenz=0.9".
  void Transparenz01Click();
  void Transparenz011Click();
  void Transparenz021Click();
  void Transparenz031Click();
  void Transparenz041Click();
  void Transparenz051Click();
  void Transparenz061Click();
  void Transparenz071Click();
  void Transparenz081Click();
  void Transparenz091Click();
  /// "Zoomen (+1)", "(+10)", "(+50)", "(-1)", "(-10)", "(-50)".
  void Vergroessern1Click();
  void Bildvergrern101Click();
  void Zoomen501Click();
  void Verkleinern1Click();
  void Bildverkleinern101Click();
  void Zoomen502Click();
  /// "Einpassen".
  void Einpassen1Click();

private:
  /// Builds the menu bar with every entry bound to its handler.
  void BuildMenu();
  /// Shrinks the theme's paddings and minimum heights to the fixed layout.
  void ApplyCompactStyle();
};
