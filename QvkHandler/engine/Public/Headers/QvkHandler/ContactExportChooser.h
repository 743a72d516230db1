// Which of the user's own certificates a contact export carries, asked of the user when the
// export may show a dialog.  The dialogs' library installs the chooser; without one the
// certificates of the IDs last used for signing and encryption are exported.
#pragma once
#include <HxCrypt/Certificates/Cert.h>

#include <functional>
#include <vector>

namespace QvkHandler {

// True with the chosen certificates appended to chosen; false when the user cancelled.
using ContactExportChooser = std::function<bool(const std::vector<HxCrypt::CCert>& candidates,
                                                std::vector<HxCrypt::CCert>& chosen)>;
void SetContactExportChooser(ContactExportChooser chooser);
const ContactExportChooser& GetContactExportChooser();

} // namespace QvkHandler
