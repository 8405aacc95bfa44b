#pragma once
/// Scripted dialogs for headless tests: records every error text and answers
/// file and colour requests from queues.

#include "platform/dialogs.h"

#include <deque>
#include <functional>

class TFakeDialogs final : public TDialogs {
public:
  std::vector<std::string> Errors;
  std::vector<TFileDialogRequest> OpenRequests, SaveRequests;
  std::vector<std::pair<std::string, TColor>> ColorRequests;
  std::deque<std::optional<std::string>> OpenAnswers, SaveAnswers;
  std::deque<std::optional<TColor>> ColorAnswers;
  /// Every progress report (text, share done), and how often progress ended.
  std::vector<std::pair<std::string, double>> Progress;
  int ProgressEnds = 0;
  /// Runs at every progress report, as the program's events would.
  std::function<void()> OnProgress;

  void ShowError(const std::string& text) override { Errors.push_back(text); }
  std::optional<std::string> RunOpenDialog(const TFileDialogRequest& r) override {
    OpenRequests.push_back(r);
    return Next(OpenAnswers);
  }
  std::optional<std::string> RunSaveDialog(const TFileDialogRequest& r) override {
    SaveRequests.push_back(r);
    return Next(SaveAnswers);
  }
  std::optional<TColor> RunColorDialog(const std::string& title, TColor preset) override {
    ColorRequests.emplace_back(title, preset);
    return Next(ColorAnswers);
  }

  void ShowProgress(const std::string& text, double done) override {
    Progress.emplace_back(text, done);
    if (OnProgress) OnProgress();
  }
  void EndProgress() override { ++ProgressEnds; }

private:
  template <class T>
  static std::optional<T> Next(std::deque<std::optional<T>>& q) {
    if (q.empty()) return std::nullopt;
    auto v = q.front();
    q.pop_front();
    return v;
  }
};

/// Installs a fake for the lifetime of the object.
class TScopedFakeDialogs {
public:
  TScopedFakeDialogs() { SetDialogs(&Fake); }
  ~TScopedFakeDialogs() { SetDialogs(nullptr); }
  TFakeDialogs Fake;
};
