#include "commands/view_exports.h"

#include "commands/file_error_dialogs.h"

#include <cstdio>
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
  std::fprintf(stderr, "Kalvendor: %s: dieses Programm kann das Format nicht schreiben\n",
               fileName.c_str());
  ShowWriteError(fileName);
}

}  // namespace

void RegisterViewExports(TViewExports exports) { Registered() = std::move(exports); }

void ExportPNGOfView(const std::string& fileName) { RunOrReport(Registered().PNG, fileName); }

void ExportSVGOfView(const std::string& fileName) { RunOrReport(Registered().SVG, fileName); }
