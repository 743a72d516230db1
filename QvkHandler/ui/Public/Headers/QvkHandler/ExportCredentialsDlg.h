// Choosing which of the user's own certificates a contact export carries: the message on top,
// the certificates in a multi-column list in which several rows may be selected, OK enabled
// while at least one is.
#pragma once
#include <RizOreDialogs/UIContext.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/OutputIterator.h>

#include <cstdint>
#include <string>

constexpr int32_t kExportCredentialsResource = 20104; // "rtkExportCredentials"

// False at once, without a dialog, for an empty range; otherwise runs the dialog and, on OK,
// puts the certificate of each selected row, in the order selected, into sink.
bool ChooseExportCredentials(const CUIContext& context, const std::string& message,
                             const HxUtil::IIterator<HxCrypt::CCert>& first,
                             const HxUtil::IIterator<HxCrypt::CCert>& end,
                             HxUtil::IOutputIterator<HxCrypt::CCert>& sink);

namespace QvkHandler {
// Makes the engine's contact export ask through this dialog ("IDS_EXPORTING_CREDS").
void InstallExportCredentialsChooser();
} // namespace QvkHandler
