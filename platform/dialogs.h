#pragma once
/// The dialogs the commands need, behind one interface: the GTK program
/// installs the real ones, tests install a scripted fake.

#include "scene/types.h"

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
};

/// The dialogs in use; a silent default until the program installs its own.
TDialogs& Dialogs();
/// Installs D (not owned; it must outlive its use). Null restores the default.
void SetDialogs(TDialogs* d);
