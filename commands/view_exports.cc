#include "commands/view_exports.h"

#include "commands/file_error_dialogs.h"

#include <utility>

namespace {

/// The writers handed in at start.
TViewExports& Registered() {
  static TViewExports exports;
  return exports;
}

/// Runs Writer; a program that was built without it cannot write the format.
void RunOrReport(const TViewExportWriter& writer, const std::string& fileName) {
  if (writer) {
    writer(fileName);
    return;
  }
  ShowWriteError(fileName,
                 ReasonFailure(fileName, "dieses Programm kann das Format nicht schreiben"));
}

}  // namespace

void RegisterViewExports(TViewExports exports) { Registered() = std::move(exports); }

void ExportPNGOfView(const std::string& fileName) { RunOrReport(Registered().PNG, fileName); }

void ExportSVGOfView(const std::string& fileName) { RunOrReport(Registered().SVG, fileName); }
