// The progress panel of long operations: a bar of block characters growing with the work
// done, and a keyboard poll that lets the user cancel with Esc after confirming.
#pragma once

#include <string_view>

#include "widgets/ui.h"

namespace qlz {

// Shows the progress panel (screen library picture 17) with its top-left cell at (row, col),
// the caption centred on its second row (cut to 34 characters), and sets up a 32-cell bar
// on its fourth row. noun (cut to 20 characters) names the operation in the cancel
// question: "Are you sure you want to cancel this " + noun + "?".
void OpenProgress(Ui& ui, int row, int col, int total, std::string_view noun,
                  std::string_view caption);

// Sets up a bar of width cells at (row, col) on a panel the caller has drawn. total 0 or
// less draws nothing (the poll still works).
void StartProgressBar(Ui& ui, int row, int col, int width, int total, std::string_view noun);

// Draws the bar for done units of work and polls the keyboard once. True when the user
// pressed Esc and confirmed cancelling; other waiting keys are swallowed.
bool StepProgress(Ui& ui, int done);

// Draws the bar for done units and sends the screen, without looking at the keyboard: for
// work that can no longer be cancelled.
void ShowProgress(Ui& ui, int done);

// Swallows the keys typed while the work ran and nothing polled (a slow device held it
// up), so that none of them, an Esc least of all, reaches the screen below.
void DropKeysTypedMeanwhile(Ui& ui);

}  // namespace qlz
