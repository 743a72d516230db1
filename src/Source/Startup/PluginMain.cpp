// The bundle's entry point, set-up and handshake.
#include "PluginMain.h"

#include "HostTables.h"
#include "SubPlugins.h"
#include "TableExport.h"

CFTypeRef gPluginBundle = nullptr;
CFTypeRef gHostBundle = nullptr;

extern "C" uint32_t TarvPluginMain(uint32_t hostVersion, uint32_t* answeredVersion,
                                   TarvSetupProc* setup, TarvEntryRecord* entry) {
    gPluginBundle = CFRetain(entry->pluginBundle);
    gHostBundle = CFRetain(entry->hostBundle);
    *answeredVersion = hostVersion < kTarvHandshakeVersion ? hostVersion : kTarvHandshakeVersion;
    *setup = &PluginSetup;
    return 1;
}

extern "C" TarvBool32 PluginSetup(uint32_t version, TarvSetupRecord* record) {
    if (version != kTarvHandshakeVersion) return 0;
    if (record->handshakeVersion != version) return 0;
    gExtensionID = record->extensionID;
    gCoreHFT = HostTable{record->coreHFT, version};

    // Ask for the support table at 0x60000 directly; when the host has it, it reports the
    // version it granted.  Keep the table at once: the acquisition below calls through it.
    if (TarvHFT support = HostGetTable(HostAtom("TarvSupport"), 0x60000)) {
        gTarvSupportHFT = HostTable{support, 0x60000};
        gTarvSupportHFT.version = HostEntry<TarvSupport::HFTGetVersionProc>(
            gTarvSupportHFT, TarvSupport::kHFTGetVersion)(support);
    }
    if (!AcquireHostTable("TarvSupport", 0x50000, &gTarvSupportHFT.version, &gTarvSupportHFT.hft))
        return 0;
    if (!AcquireImportTable()) return 0;

    record->handshakeCallback = HostCallback(reinterpret_cast<TarvProc>(&PluginHandshake));
    return 1;
}

extern "C" TarvBool32 PluginHandshake(uint32_t version, TarvHandshakeRecord* record) {
    if (version != kTarvHandshakeVersion) return 0;
    record->extensionName = HostAtom("qvkline");
    record->exportHFTs = HostCallback(reinterpret_cast<TarvProc>(&PluginExportTables));
    record->importReplaceAndRegister = HostCallback(reinterpret_cast<TarvProc>(&PluginImport));
    record->init = HostCallback(reinterpret_cast<TarvProc>(&PluginInit));
    record->unload = HostCallback(reinterpret_cast<TarvProc>(&PluginUnload));
    return 1;
}
