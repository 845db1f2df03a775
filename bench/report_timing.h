// Times the complete report of a list to a disk file, as the report dialog runs it; the
// file is removed between runs, outside the timing, since a report never replaces a file.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "reports/report_command.h"

namespace qlz {

// False (and the state marked) when a report failed.
inline bool TimeCompleteReports(benchmark::State& state, const ReportContext& context,
                                const std::string& name) {
  for (auto _ : state) {
    ReportDialogState dialog;
    dialog.type = static_cast<std::uint8_t>(ReportType::Complete);
    dialog.destination = static_cast<std::uint8_t>(ReportDestination::DiskFile);
    dialog.file_name = name;
    if (!RunReport(context, dialog)) {
      state.SkipWithError("report failed");
      return false;
    }
    state.PauseTiming();
    ::unlink(name.c_str());
    state.ResumeTiming();
  }
  return true;
}

}  // namespace qlz
