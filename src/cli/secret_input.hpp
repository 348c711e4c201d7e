// Reading a secret (a database password, the intake line's signing secret) as a user gives it:
// typed at a terminal, after a prompt and without echo, so that it never shows on the screen or
// in the terminal's scroll-back; or from a pipe, unprompted, as scripts hand it over.
#pragma once

#include <string>

namespace ordovan::cli {

enum class SecretPipe {
  line,   // from a pipe: its first line
  whole,  // from a pipe: everything up to end of file
};

// From a terminal: `prompt` on standard error, one line read without echo and, with `confirm`,
// the same asked again ("Again: "); two entries that differ throw CommandError and nothing is
// returned. The line's end (and a carriage return) is not part of the secret.
std::string readSecret(const std::string& prompt, bool confirm, SecretPipe fromPipe);

}  // namespace ordovan::cli
