/*
 * Keeps the dialogs in use behind a pointer that starts at a console fallback and is never null,
 * since SetDialogs(nullptr) points it back there.
 */
#include "platform/dialogs.h"

#include <cstdio>

namespace {

// Before any window exists errors go to stderr and requests are cancelled.
class TConsoleDialogs final : public TDialogs {
public:
  void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  std::optional<std::string> RunOpenDialog(const TFileDialogRequest&) override { return {}; }
  std::optional<std::string> RunSaveDialog(const TFileDialogRequest&) override { return {}; }
  std::optional<TColor> RunColorDialog(const std::string&, TColor) override { return {}; }
};

TConsoleDialogs console;
TDialogs* current = &console;

}  // namespace

TDialogs& Dialogs() { return *current; }
void SetDialogs(TDialogs* d) { current = d ? d : &console; }

// Ends progress on whichever dialogs are installed when the scope closes.
TProgressScope::~TProgressScope() { Dialogs().EndProgress(); }
