// What every program of the product does before anything else, the one place that knows how the
// operating system hands a process its arguments and standard streams.
#pragma once

#include <string>
#include <vector>

namespace ordovan::text {

// The program's arguments after its own name, as UTF-8 whatever the system's code page. The
// standard streams carry bytes untranslated (a PDF on standard output stays a PDF, and text ends
// its lines with LF alone, as the Linux build writes it), and everything the process creates is
// its user's alone whatever mask it was started under.
std::vector<std::string> startProcess(int argc, char** argv);

}  // namespace ordovan::text
