// The content-security policy both shells attach to what they serve (browser mode's answers and
// the window's scheme): the page's own origin only, in-memory images and media, inline styles,
// and no page may frame the interface.
// The faces are embedded and the intake line is reached by the service, so no network host is
// named.
#pragma once

#include <string>

namespace ordovan::shell {

const std::string& contentSecurityPolicy();

}  // namespace ordovan::shell
