// The content-security policy both shells attach to what they serve (browser mode's answers and
// the window's scheme): the page's own origin only, in-memory images and media, inline styles,
// and no page may frame the interface.
// The faces are embedded and the intake line is reached by the service, so no network host is named.
#pragma once

#include <string>

namespace ordovan::shell {

const std::string& contentSecurityPolicy();

// Whether a stored file of this type may be shown in the page. Kinds a browser would run as a
// page (HTML, SVG, scripts...) are handed over as downloads instead, so that a stored document
// can never act with the interface's rights.
bool blobShownInline(const std::string& contentType);

}  // namespace ordovan::shell
