// qlzcat: the catalog files of qlzindex without a terminal.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "qlzcat/commands.h"

int main(int argc, char** argv) {
  qlz::PosixFileSystem files;
  return qlz::RunQlzcat(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), files,
                        std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
