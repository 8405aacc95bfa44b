#include "commands/load_save_commands.h"

#include "commands/file_error_dialogs.h"
#include "commands/polygon_text_commands.h"
#include "commands/surface_hand_over.h"
#include "commands/surface_file_commands.h"
#include "formats/file_kind.h"
#include "scene/state.h"
#include "view/polygon_tree.h"

#include <deque>
#include <exception>
#include <utility>

namespace {

/// A save chosen while the surface belonged to running work.
struct TPendingSave {
  TFileWriter Writer;
  std::string FileName;
};

/// The saves that wait for Idle, in the order they were chosen: the state
/// that the save command adds to the program's.
struct TPendingSaves {
  std::deque<TPendingSave> Queue;
};

TPendingSaves& PendingSaves() {
  static TPendingSaves saves;
  return saves;
}

constexpr const char* kDefaultExtension = "kvd";

/// The writer that the save dispatch names for FileName.
TFileWriter WriterFor(const std::string& fileName, const TExportWriters& exports) {
  switch (SaveFormatFor(fileName)) {
    case TSaveFormat::PolygonText:
      return ExportTXT;
    case TSaveFormat::PNG:
      return exports.PNG;
    case TSaveFormat::POV:
      return exports.POV;
    case TSaveFormat::SVG:
      return exports.SVG;
    case TSaveFormat::SurfaceFile:
      break;
  }
  return SaveSurfaceFile;
}

/// Runs one writer; a failure that escapes it is still a write error.
void RunWriter(const TFileWriter& writer, const std::string& fileName) {
  if (!writer) return;  // that export is not part of this program
  try {
    writer(fileName);
  } catch (const std::exception&) {
    ShowWriteError(fileName);
  }
}

/// Releases the surface on show: its polygons and its ordering tree.
void ReleaseSurface() {
  Polygons.clear();
  FreePolygonTree();
}

/// Reads the file with the reader its extension picks, then builds the tree.
void ReadAndRebuild(const std::string& fileName, const TEditLineSetter& setEditLine) {
  try {
    if (LoadFormatFor(fileName) == TLoadFormat::PolygonText) {
      LoadTXT(fileName, setEditLine);
    } else {
      LoadSurfaceFile(fileName, setEditLine);
    }
    RebuildPolygonTree();
  } catch (const std::exception&) {
    // Out of memory beyond what the readers catch: an empty surface.
    ReleaseSurface();
    ShowReadError(fileName);
  }
}

}  // namespace

void ApplyOpenDialogSettings(TFileDialogRequest& dialog) {
  dialog.Title = "Vorhandene Datei öffnen";
  dialog.Filters = {{"Tropische Hyperflächen (*.kvd)", {"*.kvd"}},
                    {"Text-Dateien (*.txt)", {"*.txt"}}};
  dialog.DefaultExtension = kDefaultExtension;
}

void ApplySaveDialogSettings(TFileDialogRequest& dialog) {
  dialog.Title = "Datei sichern als";
  dialog.Filters = {{"Tropische Hyperflächen (*.kvd)", {"*.kvd"}},
                    {"Text-Dateien (*.txt)", {"*.txt"}},
                    {"Portable Network Graphics (*.png)", {"*.png"}},
                    {"POV-Ray Szenen (*.pov)", {"*.pov"}},
                    {"Skalierbare Vektorgrafiken (*.svg)", {"*.svg"}}};
  dialog.DefaultExtension = kDefaultExtension;
}

void LoadCommand(TFileDialogRequest& openDialog, const TEditLineSetter& setEditLine) {
  const std::optional<TSurfaceHold> surface = TakeSurfaceForChange();
  if (!surface) {
    RequestFrame();
    return;
  }

  const bool fromStartUp = !ShowOpenDialog;
  bool chosen = true;
  if (!fromStartUp) {
    ApplyOpenDialogSettings(openDialog);
    std::optional<std::string> name;
    try {
      name = Dialogs().RunOpenDialog(openDialog);
    } catch (const std::exception&) {
      name.reset();
    }
    if (name) {
      openDialog.FileName = *name;
    } else {
      chosen = false;
    }
  }
  if (chosen) {
    ReleaseSurface();
    ReadAndRebuild(openDialog.FileName, setEditLine);
    if (fromStartUp) ShowOpenDialog = true;
  }
}

void SaveCommand(TFileDialogRequest& saveDialog, const TExportWriters& exports) {
  ApplySaveDialogSettings(saveDialog);
  std::optional<std::string> name;
  try {
    name = Dialogs().RunSaveDialog(saveDialog);
  } catch (const std::exception&) {
    name.reset();
  }
  if (name) {
    saveDialog.FileName = *name;
    TFileWriter writer = WriterFor(*name, exports);
    if (Idle.load(std::memory_order_acquire) && !SavePending()) {
      RunWriter(writer, *name);
    } else {
      // The surface belongs to running work: write it once that has ended.
      PendingSaves().Queue.push_back({std::move(writer), *name});
    }
  }
  NeedsRedraw.store(true, std::memory_order_release);
}

void RunPendingSaves() {
  std::deque<TPendingSave>& saves = PendingSaves().Queue;
  bool wrote = false;
  // Each save leaves the queue before it runs: a writer's error dialog may
  // run the frame tick again.
  while (!saves.empty() && Idle.load(std::memory_order_acquire)) {
    TPendingSave save = std::move(saves.front());
    saves.pop_front();
    RunWriter(save.Writer, save.FileName);
    wrote = true;
  }
  if (wrote) NeedsRedraw.store(true, std::memory_order_release);
}

bool SavePending() { return !PendingSaves().Queue.empty(); }

void ClearPendingSaves() { PendingSaves() = TPendingSaves{}; }
