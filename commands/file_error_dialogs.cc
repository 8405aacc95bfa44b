#include "commands/file_error_dialogs.h"

#include "formats/atomic_file.h"
#include "formats/file_errors.h"
#include "platform/dialogs.h"

#include <exception>

void ShowReadError(const std::string& fileName) { Dialogs().ShowError(ReadErrorText(fileName)); }

void ShowWriteError(const std::string& fileName) { Dialogs().ShowError(WriteErrorText(fileName)); }

bool WriteFileOrShowError(const std::string& fileName, const TStreamWriter& write) {
  bool ok = false;
  try {
    TAtomicFile file(fileName);
    ok = file.IsOpen() && write(file.Stream()) && file.Commit();
  } catch (const std::exception&) {
    ok = false;  // out of memory while formatting: a write failure too
  }
  if (!ok) ShowWriteError(fileName);
  return ok;
}
