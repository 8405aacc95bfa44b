#include "commands/load_save_commands.h"

#include "commands/file_error_dialogs.h"
#include "commands/file_formats.h"
#include "platform/out_of_memory.h"
#include "scene/state.h"
#include "scene/surface_hold.h"
#include "view/polygon_tree.h"

#include <exception>
#include <new>
#include <utility>

namespace {

/// Runs the open (Save false) or the save dialog; the chosen name is kept in
/// Dialog and returned. A dialog that fails counts as cancelled, unless it
/// ran out of memory.
std::optional<std::string> AskForFileName(TFileDialogRequest& dialog, bool save) {
  std::optional<std::string> name;
  try {
    name = save ? Dialogs().RunSaveDialog(dialog) : Dialogs().RunOpenDialog(dialog);
  } catch (const std::bad_alloc&) {
    throw;  // not a cancel: the command's edge says that memory ran out
  } catch (const std::exception&) {
    name.reset();
  }
  if (name) dialog.FileName = *name;
  return name;
}

/// Runs one writer; a failure that escapes it is still a write error.
void RunWriter(TFileWriter writer, const std::string& fileName) {
  try {
    writer(fileName);
  } catch (const std::exception& error) {
    ShowWriteError(fileName, ExceptionFailure(fileName, error));
  }
}

/// Reads the file with the reader its extension picks, then builds the tree.
void ReadAndRebuild(const std::string& fileName, const TEditLineSetter& setEditLine) {
  try {
    LoadFormatFor(fileName).Read(fileName, setEditLine);
    RebuildPolygonTree();
  } catch (const std::exception& error) {
    // Out of memory beyond what the readers catch: an empty surface.
    ReleaseSurface();
    ShowReadError(fileName, ExceptionFailure(fileName, error));
  }
}

}  // namespace

void ApplyOpenDialogSettings(TFileDialogRequest& dialog) {
  dialog.Title = "Vorhandene Datei öffnen";
  dialog.Filters = OpenDialogFilters();
  dialog.DefaultExtension = FileFormats()[0].Extension;  // the surface file
}

void ApplySaveDialogSettings(TFileDialogRequest& dialog) {
  dialog.Title = "Datei sichern als";
  dialog.Filters = SaveDialogFilters();
  dialog.DefaultExtension = FileFormats()[0].Extension;  // the surface file
}

void LoadCommand(TFileDialogRequest& openDialog, const TEditLineSetter& setEditLine) {
  const bool fromStartUp = !ShowOpenDialog;
  try {
    const std::optional<TSurfaceHold> surface = TakeSurfaceForChange();
    if (!surface) {
      RequestFrame();
      return;
    }
    bool chosen = true;
    if (!fromStartUp) {
      ApplyOpenDialogSettings(openDialog);
      chosen = AskForFileName(openDialog, false).has_value();
    }
    if (chosen) {
      ReleaseSurface();
      ReadAndRebuild(openDialog.FileName, setEditLine);
      if (fromStartUp) ShowOpenDialog = true;
    }
  } catch (const std::bad_alloc&) {
    // No memory even for the dialog's settings or the read error's text:
    // the hold has given the surface back (empty once the read had begun).
    if (fromStartUp) ShowOpenDialog = true;
    ShowOutOfMemoryError();
  }
}

void SaveCommand(TFileDialogRequest& saveDialog) {
  try {
    ApplySaveDialogSettings(saveDialog);
    const std::optional<std::string> name = AskForFileName(saveDialog, true);
    if (name) {
      const TFileWriter writer = SaveFormatFor(*name).Write;
      if (Idle.load(std::memory_order_acquire) && !SavePending()) {
        RunWriter(writer, *name);
      } else {
        // The surface belongs to running work: write it once that has ended,
        // after the saves chosen before and before anything changes it.
        WaitToRead([writer, fileName = *name] { RunWriter(writer, fileName); });
      }
    }
  } catch (const std::bad_alloc&) {
    // No memory to note the save, or for the write error's text: nothing
    // is written, the file on disk stays as it was.
    ShowOutOfMemoryError();
  }
  RequestFrame();
}

bool SavePending() { return ReadWaiting(); }
