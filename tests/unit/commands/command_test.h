#pragma once
/// Base of the command tests: a temporary directory and fake dialogs, with
/// the whole program state reset at the start and the end.

#include "commands/program_state.h"
#include "platform/fake_dialogs.h"
#include "scene/state.h"
#include "tests/unit/formats/file_test_support.h"

class CommandTest : public FileTest {
protected:
  CommandTest() { ResetProgramState(); }
  ~CommandTest() override { ResetProgramState(); }
  TScopedFakeDialogs dialogs_;
  TFakeDialogs& fake_ = dialogs_.Fake;
};
