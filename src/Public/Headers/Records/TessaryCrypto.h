// The procedures of the exported table "TessaryCrypto" (sdk/documents/TarvTessaryCrypto.h): certificate
// facts, digests, HMACs, signature checks, RC4 keys and their transport to a certificate, DSA
// signature forms, the saved passwords and the certificate viewer, for other plug-ins.
#pragma once
#include <HxUtil/ConstMem.h>

#include <TarvBase.h>

#include <cstdint>

// The 22 entries in table order.
const TarvProc* TessaryCryptoProcs();
// Registers the table's server (the start-up's export step does so).
bool ExportTessaryCrypto();
// The table, once the host has been asked for it by name and built it; null until then.
TarvHFT TessaryCryptoTable();

// How entry 20 opens the certificate viewer.
struct TessaryViewerOptions {
    uint32_t tabs = 0xFFFFFFFF; // all
    uint32_t initialTab = 0x01;
    bool buildChains = true;
    bool checkRevocationFirst = false;
    bool allowRevocationCheck = true;
    bool editTrust = false;
    bool allowExport = true;
    uint32_t editableTrustFlags = 0x60;
    bool exportOption = false;
};
// The certificate viewer (CertViewer_ShowCertificate); the dialogs above the bridge supply it.
// Without one entry 20 answers 0.
using TessaryViewerProc = bool (*)(void* owner, const HxUtil::IConstMem& der,
                                const TessaryViewerOptions& options);
void SetCertificateViewer(TessaryViewerProc viewer);
