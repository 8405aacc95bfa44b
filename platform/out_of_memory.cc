#include "platform/out_of_memory.h"

#include "platform/dialogs.h"

#include <cstdio>
#include <exception>
#include <new>

namespace {
/// True while the out-of-memory dialog is showing.
bool DialogShowing = false;
}  // namespace

void ShowOutOfMemoryError() {
  if (DialogShowing) return;
  DialogShowing = true;
  try {
    Dialogs().ShowError(OutOfMemoryText);
  } catch (...) {
    // Not even the dialog found memory: there is nothing left to say it with.
    std::fputs("Kalvendor: Der Speicher reicht nicht aus.\n", stderr);
  }
  DialogShowing = false;
}

void RunCatchingFailures(const std::function<void()>& job) {
  try {
    job();
  } catch (const std::bad_alloc&) {
    ShowOutOfMemoryError();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Kalvendor: %s\n", e.what());
  } catch (...) {
    std::fputs("Kalvendor: unbekannter Fehler\n", stderr);
  }
}
