#pragma once
/// Base of the command tests: a temporary directory and fake dialogs, with
/// the whole program state reset at the start and the end.

#include "commands/program_state.h"
#include "platform/fake_dialogs.h"
#include "scene/state.h"
#include "tests/unit/formats/file_test_support.h"
#include "view/drag_step.h"

class CommandTest : public FileTest {
protected:
  CommandTest() { ResetProgramState(); }
  ~CommandTest() override { ResetProgramState(); }
  TScopedFakeDialogs dialogs_;
  TFakeDialogs& fake_ = dialogs_.Fake;
};

/// A drag step's turn that is a quarter turn about the vertical axis:
/// (x, y, z) -> (z, y, -x), whatever the mouse did.
inline TMatrix QuarterTurn(const TDragAngles&) {
  TMatrix m;
  m.Col[0] = {0, 0, -1, 0};
  m.Col[1] = {0, 1, 0, 0};
  m.Col[2] = {1, 0, 0, 0};
  m.Col[3] = {0, 0, 0, 1};
  return m;
}
