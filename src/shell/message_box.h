// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "state/state.h"

namespace gambitry {

// Where messages go instead of the message box, for one state.
struct MessageHooks {
  // While set, the message box says its messages here instead, at once and
  // without its wait: a screen with a status row of its own (analysis,
  // annotation).
  std::function<void(std::string_view)> StatusRow;
  // Where ShowMessage's messages go instead of the message box, when set:
  // tests listen here.
  std::function<void(std::string_view)> Listener;
};
// The hooks of s, none set until someone sets them.
MessageHooks& MessageHooksOf(State& s);

// The message box: the graphics screen is saved, the message shown alone on
// the text screen for five seconds, and the screen put back exactly (on the
// text screen, the text screen is put back). The error handler, the board
// input and the file dialogs show their messages through it.
void ShowMessageBox(State& s, std::string_view message);

// A dialog's or a screen's message: to the listener when one is set, else
// the message box.
void ShowMessage(State& s, std::string_view message);

// The box for a message that waits for a key: the message, and below it
// hint, the keys and what they do, shown for five seconds and then until a
// key arrives (one typed meanwhile counts), so the user is never left
// waiting on a screen that asks nothing. Returns the key.
std::string ShowMessageBoxUntilKey(State& s, std::string_view message, std::string_view hint);

// A box of several rows for five seconds: each row from column 20 where
// it fits, a longer one wrapped at its blanks onto rows of its own.
void ShowMessageRows(State& s, const std::vector<std::string>& rows);

}  // namespace gambitry
