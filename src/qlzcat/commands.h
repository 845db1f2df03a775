// qlzcat's command line and its subcommands, on a file layer given by the caller so the
// whole tool runs in tests on a fault-injecting one. Exit status: 0 success, 1 a finding
// or a refused operation, 2 bad usage.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace qlz {

constexpr int kExitOk = 0;
constexpr int kExitFinding = 1;
constexpr int kExitUsage = 2;

// args: the arguments after the program name; in stands for standard input (the argument
// "-"), empty in the first form.
int RunQlzcat(const std::vector<std::string>& args, FileSystem& files, std::ostream& out,
              std::ostream& err);
// err_is_terminal: progress of long work is shown on err.
int RunQlzcat(const std::vector<std::string>& args, FileSystem& files, std::istream& in,
              std::ostream& out, std::ostream& err, bool err_is_terminal);

}  // namespace qlz
