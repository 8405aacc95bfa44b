#pragma once
/// The GTK dialogs behind the commands' dialog interface.

#include "platform/dialogs.h"

/// Modal GTK dialogs: error message, file chooser for open and save, colour chooser.
class TGtkDialogs final : public TDialogs {
public:
  /// A modal error message with one OK button.
  void ShowError(const std::string& text) override;
  /// A file chooser for an existing file.
  std::optional<std::string> RunOpenDialog(const TFileDialogRequest& request) override;
  /// A file chooser for a file to write.
  std::optional<std::string> RunSaveDialog(const TFileDialogRequest& request) override;
  /// A colour chooser without alpha.
  std::optional<TColor> RunColorDialog(const std::string& title, TColor preset) override;
};
