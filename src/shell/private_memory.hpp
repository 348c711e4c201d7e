// What a process that holds the firm's secrets in memory (the window, browser mode) asks of the
// system: no core dump of it, and no other process of the user's reading its memory, so the
// intake-line secret and the store's password never reach a crash file or a debugger attached
// by another program.
#pragma once

namespace ordovan::shell {

// Makes this process undumpable (Linux: prctl PR_SET_DUMPABLE 0). Returns false where the
// system refused; the caller goes on either way.
bool keepMemoryPrivate();

}  // namespace ordovan::shell
