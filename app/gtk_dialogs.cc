// Modal GTK dialogs, parented to the main window when it exists.
#include "app/gtk_dialogs.h"

#include "app/default_extension.h"
#include "app/display_text.h"
#include "app/form1.h"
#include "app/forms.h"
#include "app/progress_window.h"
#include "platform/out_of_memory.h"

#include <gtkmm.h>

#include <algorithm>
#include <utility>

namespace {

/// Widest line of an error dialog's text, in characters.
constexpr int ErrorDialogLineCharacters = 60;
/// Work that ends sooner shows no progress window and handles no events,
/// just as before.
constexpr std::chrono::milliseconds kProgressDelay{1000};

/// Makes Dialog modal and, when the main window exists, transient for it;
/// centred on the main window once that is shown, else on the screen (a
/// start-up load reports before the main window appears).
void AttachToMainWindow(Gtk::Window& dialog) {
  dialog.set_modal(true);
  if (Form1) dialog.set_transient_for(*Form1);
  dialog.set_position(Form1 && Form1->get_visible() ? Gtk::WIN_POS_CENTER_ON_PARENT
                                                    : Gtk::WIN_POS_CENTER);
}

/// Runs a file chooser of the given action; the chosen name or nothing.
std::optional<std::string> RunFileDialog(const TFileDialogRequest& request,
                                         Gtk::FileChooserAction action, const char* acceptCaption) {
  Gtk::FileChooserDialog dialog(request.Title, action);
  AttachToMainWindow(dialog);
  dialog.add_button("_Abbrechen", Gtk::RESPONSE_CANCEL);
  dialog.add_button(acceptCaption, Gtk::RESPONSE_ACCEPT);
  dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
  for (const TFileFilter& f : request.Filters) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(f.Name);
    for (const std::string& pattern : f.Patterns) filter->add_pattern(pattern);
    dialog.add_filter(filter);
  }

  if (!request.FileName.empty()) {
    auto file = Gio::File::create_for_path(request.FileName);
    if (file->query_exists()) {
      dialog.set_file(file);
    } else {
      auto parent = file->get_parent();
      if (parent && parent->query_exists()) dialog.set_current_folder_file(parent);
      if (action == Gtk::FILE_CHOOSER_ACTION_SAVE) dialog.set_current_name(file->get_basename());
    }
  }

  const int response = dialog.run();
  // Off the screen before the command goes on: the load or save after it
  // runs before the main loop would take the dialog down, and while it
  // still shows, an Enter pressed again for it reaches the main window's
  // edit line once it is gone, and starts a computation.
  dialog.hide();
  dialog.get_display()->flush();
  if (response != Gtk::RESPONSE_ACCEPT) return std::nullopt;
  const std::string name = dialog.get_filename();
  if (name.empty()) return std::nullopt;
  return WithDefaultExtension(name, request.DefaultExtension);
}

/// An error dialog with Text, titled "Fehler", with one OK button.
std::unique_ptr<Gtk::MessageDialog> NewErrorDialog(const std::string& text) {
  auto dialog = std::make_unique<Gtk::MessageDialog>(DisplayText(text), false, Gtk::MESSAGE_ERROR,
                                                     Gtk::BUTTONS_OK, true);
  dialog->set_title("Fehler");
  // A word longer than a line (a quoted line of a file without blanks)
  // wraps at any character instead of widening the dialog past the screen.
  for (Gtk::Widget* child : dialog->get_message_area()->get_children()) {
    if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
      label->set_line_wrap(true);
      label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
      label->set_max_width_chars(ErrorDialogLineCharacters);
    }
  }
  return dialog;
}

}  // namespace

TGtkDialogs::TGtkDialogs(std::function<void()> handleDrawingWindowEvents)
    : handleDrawingWindowEvents_(std::move(handleDrawingWindowEvents)) {}

TGtkDialogs::~TGtkDialogs() = default;

void TGtkDialogs::ShowError(const std::string& text) {
  if (outOfMemoryDialog_ && !outOfMemoryShowing_ && text == OutOfMemoryText) {
    // The dialog made while there was room: its text needs no new font.
    outOfMemoryShowing_ = true;
    AttachToMainWindow(*outOfMemoryDialog_);
    outOfMemoryDialog_->run();
    outOfMemoryDialog_->hide();
    outOfMemoryShowing_ = false;
    return;
  }
  const std::unique_ptr<Gtk::MessageDialog> dialog = NewErrorDialog(text);
  AttachToMainWindow(*dialog);
  dialog->run();
}

void TGtkDialogs::PrepareOutOfMemoryDialog() {
  outOfMemoryDialog_ = NewErrorDialog(OutOfMemoryText);
  // Sizing the hidden dialog lays out its texts (the message and the
  // button's); drawing the message once off screen loads its glyphs. The
  // layouts are kept, and with them their fonts, which GTK would otherwise
  // load anew when the dialog is shown (short of memory, Pango draws boxes
  // for a font it cannot load).
  int minimumWidth = 0, naturalWidth = 0, minimumHeight = 0, naturalHeight = 0;
  outOfMemoryDialog_->get_preferred_width(minimumWidth, naturalWidth);
  outOfMemoryDialog_->get_preferred_height_for_width(naturalWidth, minimumHeight, naturalHeight);
  for (Gtk::Widget* child : outOfMemoryDialog_->get_message_area()->get_children()) {
    auto* label = dynamic_cast<Gtk::Label*>(child);
    if (!label || label->get_text().empty()) continue;
    Glib::RefPtr<Pango::Layout> layout = label->get_layout();
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    auto surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
    auto cairo = Cairo::Context::create(surface);
    layout->show_in_cairo_context(cairo);
    outOfMemoryLayouts_.push_back(layout);
  }
}

std::optional<std::string> TGtkDialogs::RunOpenDialog(const TFileDialogRequest& request) {
  return RunFileDialog(request, Gtk::FILE_CHOOSER_ACTION_OPEN, "_Öffnen");
}

std::optional<std::string> TGtkDialogs::RunSaveDialog(const TFileDialogRequest& request) {
  return RunFileDialog(request, Gtk::FILE_CHOOSER_ACTION_SAVE, "_Speichern");
}

std::optional<TColor> TGtkDialogs::RunColorDialog(const std::string& title, TColor preset) {
  Gtk::ColorChooserDialog dialog(title);
  AttachToMainWindow(dialog);
  dialog.set_use_alpha(false);
  Gdk::RGBA rgba;
  rgba.set_rgba(preset.R, preset.G, preset.B, 1.0);
  dialog.set_rgba(rgba);
  if (dialog.run() != Gtk::RESPONSE_OK) return std::nullopt;
  const Gdk::RGBA chosen = dialog.get_rgba();
  return TColor{chosen.get_red(), chosen.get_green(), chosen.get_blue()};
}

void TGtkDialogs::ShowProgress(const std::string& text, double done) {
  const auto now = std::chrono::steady_clock::now();
  if (!progressStart_) progressStart_ = now;
  if (handlingEvents_ || now - *progressStart_ < kProgressDelay) return;
  if (!progressWindow_) {
    progressWindow_ = std::make_unique<TProgressWindow>();
    progressWindow_->show();
  }
  progressWindow_->Set(text, done);
  // Redraws, pings, the frame timer; the modal window keeps the main
  // window's input waiting, and a drag finds Idle false.
  handlingEvents_ = true;
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
  if (handleDrawingWindowEvents_) handleDrawingWindowEvents_();
  handlingEvents_ = false;
}

void TGtkDialogs::EndProgress() {
  progressWindow_.reset();
  progressStart_.reset();
}
