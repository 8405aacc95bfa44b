#pragma once
/// Base of the command tests: a file test (fake dialogs, a temporary
/// directory) that starts and ends with the whole program state reset.

#include "commands/program_state.h"
#include "tests/unit/formats/file_test_support.h"

class CommandTest : public FileTest {
protected:
  CommandTest() { ResetProgramState(); }
  ~CommandTest() override { ResetProgramState(); }
};
