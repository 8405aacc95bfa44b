#pragma once
/// The GTK dialogs behind the commands' dialog interface.

#include "platform/dialogs.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <pangomm/layout.h>

class TProgressWindow;
namespace Gtk {
class MessageDialog;
}

/// Modal GTK dialogs: error message, file chooser for open and save, colour
/// chooser, and the progress window of long saves.
class TGtkDialogs final : public TDialogs {
public:
  /// HandleDrawingWindowEvents drains the drawing window's events (a frame
  /// tick may not come while long work runs inside one).
  explicit TGtkDialogs(std::function<void()> handleDrawingWindowEvents);
  ~TGtkDialogs() override;

  /// A modal error message with one OK button; the out-of-memory text in
  /// the dialog that PrepareOutOfMemoryDialog made.
  void ShowError(const std::string& text) override;
  /// Makes the out-of-memory error dialog, hidden, and lays out and draws
  /// its text once, while there is room, so that the fonts it needs stay
  /// loaded for when memory runs short. Called once at start-up.
  void PrepareOutOfMemoryDialog();
  /// A file chooser for an existing file.
  std::optional<std::string> RunOpenDialog(const TFileDialogRequest& request) override;
  /// A file chooser for a file to write.
  std::optional<std::string> RunSaveDialog(const TFileDialogRequest& request) override;
  /// A colour chooser without alpha.
  std::optional<TColor> RunColorDialog(const std::string& title, TColor preset) override;
  /// From about a second after the work began: the progress window, then
  /// every waiting event of GTK and of the drawing window.
  void ShowProgress(const std::string& text, double done) override;
  /// Closes the progress window.
  void EndProgress() override;

private:
  std::function<void()> handleDrawingWindowEvents_;
  /// When the work that reports progress began; empty between works.
  std::optional<std::chrono::steady_clock::time_point> progressStart_;
  std::unique_ptr<TProgressWindow> progressWindow_;
  /// True while ShowProgress handles events (it does not do so twice over).
  bool handlingEvents_ = false;
  /// The out-of-memory dialog, kept between uses, and its message's layouts.
  std::unique_ptr<Gtk::MessageDialog> outOfMemoryDialog_;
  std::vector<Glib::RefPtr<Pango::Layout>> outOfMemoryLayouts_;
  /// True while that dialog is open (a second one is made anew).
  bool outOfMemoryShowing_ = false;
};
