#include "commands/file_error_dialogs.h"

#include "exact/stderr_line.h"
#include "formats/atomic_file.h"
#include "formats/file_errors.h"
#include "platform/dialogs.h"
#include "platform/worker_thread.h"
#include "scene/surface_hold.h"

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <new>
#include <optional>

namespace {

/// How long the main thread waits for the helper before it reports
/// progress (and so handles the windows' events) again.
constexpr std::chrono::milliseconds kProgressInterval{20};

/// The reason line on stderr (a failure without a kept reason still gets
/// its line).
void PrintFailure(const std::string& fileName, const TFileFailure& failure) {
  const std::string line =
      failure.Failed() ? DescribeFailure(failure) : fileName + ": Grund unbekannt";
  PrintErrorLine(line);
}

/// Puts File in place (flush, sync, mode, name); the failure, if any.
std::optional<TFileFailure> Commit(const std::string& fileName, TAtomicFile& file) {
  try {
    if (file.IsOpen() && file.Commit()) return std::nullopt;
    return file.Failure();
  } catch (const std::exception& error) {
    return ExceptionFailure(fileName, error);
  }
}

/// Writes File with Write; the failure of the writer, if any (also one that
/// escapes it: out of memory while formatting), is kept in File or returned.
std::optional<TFileFailure> WriteInto(const std::string& fileName, TAtomicFile& file,
                                      const TStreamWriter& write) {
  try {
    if (file.IsOpen() && !write(file.Stream())) file.WriterFailed();
    return std::nullopt;
  } catch (const std::exception& error) {
    return ExceptionFailure(fileName, error);
  }
}

/// Writes File with Write and puts it in place; the failure, if any.
std::optional<TFileFailure> WriteAndCommit(const std::string& fileName, TAtomicFile& file,
                                           const TStreamWriter& write) {
  if (std::optional<TFileFailure> failure = WriteInto(fileName, file, write)) return failure;
  return Commit(fileName, file);
}

/// Runs Job on a helper thread and reports progress for FileName until it
/// has ended; on the calling thread when no helper can be made.
std::optional<TFileFailure> RunOnHelper(const std::string& fileName,
                                        const std::function<std::optional<TFileFailure>()>& job) {
  std::promise<std::optional<TFileFailure>> result;
  std::future<std::optional<TFileFailure>> done = result.get_future();
  TJoinableThread helper = StartJoinableThread(kDefaultStack, [&] {
    try {
      result.set_value(job());
    } catch (...) {
      result.set_exception(std::current_exception());
    }
  });
  // No thread: the job runs here, without progress reports in between.
  if (!helper.Joinable()) return job();
  const std::string text = WritingText(fileName);
  while (done.wait_for(kProgressInterval) != std::future_status::ready)
    Dialogs().ShowProgress(text, -1.0);
  helper.Join();
  return done.get();
}

/// Opens FileName and writes it with Write, on a helper when OnHelper;
/// otherwise Write runs here (a writer that draws with OpenGL) and only
/// putting the file in place, whose sync of a large file may take seconds,
/// runs on a helper. One progress display for both.
std::optional<TFileFailure> WriteFile(const std::string& fileName, const TStreamWriter& write,
                                      bool onHelper) {
  try {
    TAtomicFile file(fileName);
    TProgressScope progress;
    if (onHelper)
      return RunOnHelper(fileName, [&] { return WriteAndCommit(fileName, file, write); });
    if (std::optional<TFileFailure> failure = WriteInto(fileName, file, write)) return failure;
    if (!file.IsOpen()) return file.Failure();
    return RunOnHelper(fileName, [&] { return Commit(fileName, file); });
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
