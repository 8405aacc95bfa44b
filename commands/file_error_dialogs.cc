#include "commands/file_error_dialogs.h"

#include "formats/atomic_file.h"
#include "formats/file_errors.h"
#include "platform/dialogs.h"

#include <new>

namespace {

/// The reason line on stderr (a failure without a kept reason still gets
/// its line).
void PrintFailure(const std::string& fileName, const TFileFailure& failure) {
  const std::string line = failure.Failed() ? DescribeFailure(failure)
                                            : fileName + ": Grund unbekannt";
  std::fprintf(stderr, "Kalvendor: %s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

void ShowReadError(const std::string& fileName, const TFileFailure& failure) {
  PrintFailure(fileName, failure);
  Dialogs().ShowError(ReadErrorText(fileName));
}

void ShowWriteError(const std::string& fileName, const TFileFailure& failure) {
  PrintFailure(fileName, failure);
  Dialogs().ShowError(WriteErrorText(fileName));
}

TFileFailure ExceptionFailure(const std::string& fileName, const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    return ReasonFailure(fileName, "Speicher reicht nicht");
  }
  return ReasonFailure(fileName, error.what());
}

bool WriteFileOrShowError(const std::string& fileName, const TStreamWriter& write) {
  TFileFailure failure;
  try {
    TAtomicFile file(fileName);
    if (file.IsOpen() && !write(file.Stream())) file.WriterFailed();
    if (file.IsOpen() && file.Commit()) return true;
    failure = file.Failure();
  } catch (const std::exception& error) {
    failure = ExceptionFailure(fileName, error);  // out of memory while formatting
  }
  ShowWriteError(fileName, failure);
  return false;
}
