#pragma once

#include <iosfwd>

namespace drelix::host {

// drelix-render: parses the command line, renders, prints the summary on
// `out` and messages on `err`. Returns the process exit code: 0 done,
// 1 the render was refused or failed, 2 the command line is wrong.
int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool errIsTerminal);

}  // namespace drelix::host
