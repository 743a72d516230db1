// The General tab's export client for one certificate (DER); noSigning forbids signing the
// data set.
#pragma once
#include "IFDFExportWizardClient.h"

#include <HxUtil/MemBlob.h>

#include <memory>

std::unique_ptr<IFDFExportWizardClient> NewCertExportClient(const HxUtil::CMemBlob& der,
                                                            bool noSigning);
