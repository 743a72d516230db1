// The FDF export wizard: an exporter's client decides what can be exported, the user how it is
// delivered (an FDF file, a PKCS#7 bundle, one certificate file, or an FDF by mail), whether it
// is signed and who sends it.  Also the export of address-book entries through it, the
// handler-choice dialog and what the bundle installs.
#pragma once
#include "IFDFExportWizardClient.h"

#include <RizOreDialogs/UIContext.h>

#include <cstdint>

class CQvkAddressBook;
#include <vector>

// Runs the wizard for the client and, when the user finishes, writes the file (through a
// temporary file beside it) or sends the mail.  A client that cannot export an FDF, a failed
// write or a failed mail throw; a cancelled wizard writes nothing.
void RunFDFExportWizard(const CUIContext& parent, IFDFExportWizardClient& client);

// Exports the address-book entries (contacts, groups, certificates) of the user's book by
// their IDs, in selection order, through the wizard.  A selection that exports nothing shows
// IDS_DataExportCert_NoCertError; failures are reported, not thrown.
void RunAddressBookFDFExport(const CUIContext& parent, const std::vector<int32_t>& entryIDs);
// The trusted-identities manager's export of its selection: the export above (the book is the
// layer's own, which the export opens itself).
void ExportAddressBookSelection(const CUIContext& parent, CQvkAddressBook& book,
                                const std::vector<int32_t>& entryIDs);

// The choice of a handler shows CRtkChooseHandler.
void InstallFDFExportWizard();
