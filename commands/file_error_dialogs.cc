#include "commands/file_error_dialogs.h"

#include "commands/surface_hand_over.h"
#include "formats/atomic_file.h"
#include "formats/file_errors.h"
#include "platform/dialogs.h"

#include <chrono>
#include <future>
#include <new>
#include <optional>
#include <system_error>

namespace {

/// How long the main thread waits for the helper before it reports
/// progress (and so handles the windows' events) again.
constexpr std::chrono::milliseconds kProgressInterval{20};

/// The reason line on stderr (a failure without a kept reason still gets
/// its line).
void PrintFailure(const std::string& fileName, const TFileFailure& failure) {
  const std::string line = failure.Failed() ? DescribeFailure(failure)
                                            : fileName + ": Grund unbekannt";
  std::fprintf(stderr, "Kalvendor: %s\n", line.c_str());
  std::fflush(stderr);
}

/// Writes File with Write and puts it in place; the failure, if any (also
/// one that escapes the writer: out of memory while formatting).
std::optional<TFileFailure> WriteAndCommit(const std::string& fileName, TAtomicFile& file,
                                           const TStreamWriter& write) {
  try {
    if (file.IsOpen() && !write(file.Stream())) file.WriterFailed();
    if (file.IsOpen() && file.Commit()) return std::nullopt;
    return file.Failure();
  } catch (const std::exception& error) {
    return ExceptionFailure(fileName, error);
  }
}

/// Runs WriteAndCommit on a helper thread and reports progress under Text
/// until it has ended; on the calling thread when no helper can be made.
std::optional<TFileFailure> WriteAndCommitOnHelper(const std::string& fileName,
                                                   TAtomicFile& file,
                                                   const TStreamWriter& write) {
  std::future<std::optional<TFileFailure>> written;
  try {
    written = std::async(std::launch::async, [&fileName, &file, &write] {
      return WriteAndCommit(fileName, file, write);
    });
  } catch (const std::system_error&) {
    return WriteAndCommit(fileName, file, write);
  }
  const std::string text = WritingText(fileName);
  TProgressScope progress;
  while (written.wait_for(kProgressInterval) != std::future_status::ready)
    Dialogs().ShowProgress(text, -1.0);
  return written.get();
}

/// Opens FileName and writes it with Write, on a helper when OnHelper.
std::optional<TFileFailure> WriteFile(const std::string& fileName, const TStreamWriter& write,
                                      bool onHelper) {
  try {
    TAtomicFile file(fileName);
    return onHelper ? WriteAndCommitOnHelper(fileName, file, write)
                    : WriteAndCommit(fileName, file, write);
  } catch (const std::exception& error) {
    return ExceptionFailure(fileName, error);  // no memory for the file's buffers
  }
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

std::string WritingText(const std::string& fileName) {
  return "Datei \"" + fileName + "\" wird geschrieben …";
}

bool WriteFileOrShowError(const std::string& fileName, const TStreamWriter& write) {
  const std::optional<TFileFailure> failure = WriteFile(fileName, write, false);
  if (failure) ShowWriteError(fileName, *failure);
  return !failure;
}

bool WriteFileInBackgroundOrShowError(const std::string& fileName, const TStreamWriter& write) {
  std::optional<TFileFailure> failure;
  {
    const std::optional<TSurfaceHold> surface = TakeSurfaceForExport();
    if (!surface) return WriteFileOrShowError(fileName, write);
    failure = WriteFile(fileName, write, true);
  }  // Idle given back, a frame asked for
  if (failure) ShowWriteError(fileName, *failure);
  return !failure;
}
