#pragma once
/// The "Datei" menu's "Laden" and "Speichern" as commands without a window:
/// the file dialogs go through platform/dialogs.h, and the format, its type
/// list entry, reader and writer come from the table of
/// commands/file_formats.h. Main thread only.

#include "commands/edit_line_setter.h"
#include "platform/dialogs.h"

#include <string>

/// Title, type list and default extension of the open dialog ("Vorhandene
/// Datei öffnen"; the readable formats); the kept file name is not touched.
void ApplyOpenDialogSettings(TFileDialogRequest& dialog);
/// The same for the save dialog ("Datei sichern als"; the writable formats).
void ApplySaveDialogSettings(TFileDialogRequest& dialog);

/// "Laden": unless the surface can be taken (TakeSurfaceForChange, which
/// writes the waiting saves first; otherwise only a frame is asked for),
/// shows the open dialog (or, when ShowOpenDialog is false, takes the name
/// the dialog already holds), releases the surface on show, reads the file
/// with the reader its extension picks, rebuilds the ordering tree, sets
/// ShowOpenDialog true again and gives the surface back with a frame. A
/// cancelled or failing dialog leaves the surface untouched; an exception
/// of the reader or the tree leaves it empty with the read-error dialog.
/// Out of memory anywhere else shows the out-of-memory dialog; no failure
/// passes out.
void LoadCommand(TFileDialogRequest& openDialog, const TEditLineSetter& setEditLine);

/// "Speichern": shows the save dialog; a chosen name is written by the
/// writer its extension picks, at once when Idle is true and no save waits,
/// otherwise as soon as the running work has ended (a read that waits for
/// the surface, scene/surface_hold.h: the frame tick or the next change runs
/// it, whichever comes first). Asks for a frame after
/// the dialog in every case. A failing dialog counts as cancelled; an
/// exception of the writer ends in the write-error dialog. Out of memory
/// anywhere else (also in a dialog) shows the out-of-memory dialog; no
/// failure passes out.
void SaveCommand(TFileDialogRequest& saveDialog);

/// True while a save waits for Idle (the saves are the reads that wait).
bool SavePending();
