#pragma once
/// The dialogs the commands need, behind one interface: the GTK program
/// installs the real ones, tests install a scripted fake.

#include "geometry/types.h"

#include <optional>
#include <string>
#include <vector>

/// One entry of a file dialog's type list: a caption and its patterns.
struct TFileFilter {
  std::string Name;
  std::vector<std::string> Patterns;  // for example "*.kvd"
};

/// What a file dialog shows and where it starts.
struct TFileDialogRequest {
  std::string Title;
  std::vector<TFileFilter> Filters;
  std::string FileName;          // preset file name (kept between uses)
  std::string DefaultExtension;  // appended to a typed name without one, e.g. "kvd"
};

/// Modal dialogs shown on the main thread.
class TDialogs {
public:
  virtual ~TDialogs() = default;
  /// A modal error dialog with one OK button.
  virtual void ShowError(const std::string& text) = 0;
  /// The chosen file name, or nothing when cancelled.
  virtual std::optional<std::string> RunOpenDialog(const TFileDialogRequest& request) = 0;
  virtual std::optional<std::string> RunSaveDialog(const TFileDialogRequest& request) = 0;
  /// The chosen colour, or nothing when cancelled.
  virtual std::optional<TColor> RunColorDialog(const std::string& title, TColor preset) = 0;
  /// Long main-thread work (an export, a save) says how far it is: Done
  /// from 0 to 1, or below 0 while that is not known. Once the work has run
  /// about a second, the call shows Text with a progress bar and handles the
  /// windows' waiting events, so that they keep answering while input to
  /// the main window waits. The default does nothing.
  virtual void ShowProgress(const std::string& /*text*/, double /*done*/) {}
  /// The work that showed progress has ended. The default does nothing.
  virtual void EndProgress() {}
};

/// Ends the progress display of the work in scope, however it ends.
class TProgressScope {
public:
  TProgressScope() = default;
  ~TProgressScope();
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;
};

/// The dialogs in use; a silent default until the program installs its own.
TDialogs& Dialogs();
/// Installs D (not owned; it must outlive its use). Null restores the default.
void SetDialogs(TDialogs* d);
