// The catalog statistics screen: where the open catalog lives, its disk, how much of its
// file entries and free records take; and the comment editor with Help, Save, Cancel.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/catalog_session.h"
#include "dialogs/command_context.h"
#include "widgets/ui.h"

namespace qlz {

// The two path rows: a path of more than 50 characters is broken after its last '/'
// among the first 50, the first row ending with "+".
void SplitStatisticsPath(const std::string& path, std::string& line1, std::string& line2);

// " (89%)" style suffix of the byte rows: x as a rounded percentage of size, empty when
// size is 0.
std::string PercentText(std::int64_t x, std::int64_t size);

// Draws the screen and runs it until Save or Cancel, then redraws the main background.
// bar_choice is the highlighted item of its option bar, kept by the caller for the whole
// run (starts at 2, Save).
void StatisticsScreen(const CommandContext& ctx);

}  // namespace qlz
