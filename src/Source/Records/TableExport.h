// Export of the plug-in's own function tables through table servers.
#pragma once
#include "HostAccess.h"

#include <string>

extern "C" TarvBool32 PluginExportTables();

bool ExportRizOreHFT();
bool ExportPrivRizOreHFT();
bool ExportTessaryCrypto();
bool ExportRmxPrivate();

extern "C" TarvHFT ProvideRizOreHFT(TarvHFTServer server, uint32_t version);
extern "C" TarvHFT ProvidePrivRizOreHFT(TarvHFTServer server, uint32_t version);
extern "C" TarvHFT ProvideTessaryCrypto(TarvHFTServer server, uint32_t version);
extern "C" TarvHFT ProvideRmxPrivate(TarvHFTServer server, uint32_t version);

// What the plug-in keeps per exported table.
struct ExportedTable {
    const char* name;
    uint32_t probeVersion;
    uint32_t maxVersion; // the provider refuses versions above it
    uint32_t entryCount;
    const TarvProc* entries;
    TarvCallback provider = nullptr;
    TarvHFTServer server = nullptr;
    TarvHFT table = nullptr; // built by the server at the first request, then cached
    std::string publishedName;
};

ExportedTable& RizOreHFTExport();
ExportedTable& PrivRizOreHFTExport();
ExportedTable& TessaryCryptoExport();

// "RmxPrivate" belongs to the rights-management handler: its failed flag is read by that
// handler's init step.
struct RmxPrivateExport {
    TarvCallback provider = nullptr;
    TarvHFTServer server = nullptr;
    TarvHFT table = nullptr;
    bool failed = false;
    std::string publishedName;
};
RmxPrivateExport& RmxPrivateState();
