#include "platform/out_of_memory.h"

#include "exact/stderr_line.h"
#include "platform/dialogs.h"

#include <exception>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace {
/// True from the failure until its dialog has been closed.
bool DialogDue = false;
/// Where the dialog is shown from (empty: at once).
std::function<void(std::function<void()>)> DialogPoster;

/// Shows the dialog now; the next failure may show one again.
void ShowDialogNow() {
  try {
    Dialogs().ShowError(OutOfMemoryText);
  } catch (...) {
    // Not even the dialog found memory: there is nothing left to say it with.
    PrintErrorLine("Der Speicher reicht nicht aus.");
  }
  DialogDue = false;
}
}  // namespace

void ShowOutOfMemoryError() {
  if (DialogDue) return;
  DialogDue = true;
  if (DialogPoster) {
    try {
      DialogPoster(ShowDialogNow);
      return;
    } catch (...) {
      // No memory to post it: show it here.
    }
  }
  ShowDialogNow();
}

void SetOutOfMemoryDialogPoster(std::function<void(std::function<void()>)> post) {
  DialogPoster = std::move(post);
}

bool AddressSpaceRoom(std::size_t bytes) {
  void* room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  munmap(room, bytes);
  return true;
}

void RunCatchingFailures(const std::function<void()>& job) {
  try {
    job();
  } catch (const std::bad_alloc&) {
    ShowOutOfMemoryError();
  } catch (const std::exception& e) {
    PrintErrorLine(e.what());
  } catch (...) {
    PrintErrorLine("unbekannter Fehler");
  }
}
