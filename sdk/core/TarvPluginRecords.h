// Records exchanged at start-up: the entry record, the set-up record and the handshake record.
#pragma once
#include "TarvBase.h"
#include "TarvCF.h"

constexpr uint32_t kTarvHandshakeVersion = 0x20000;

// Fourth argument of TarvPluginMain, owned by the host.
struct TarvEntryRecord {
    uint32_t size;          // sizeof(TarvEntryRecord)
    CFTypeRef pluginBundle; // the plug-in's bundle
    CFTypeRef hostBundle;   // the host application's bundle
};

// Second argument of the set-up procedure, owned by the host.
struct TarvSetupRecord {
    uint32_t handshakeVersion;      // in: must equal the first argument
    TarvExtensionID extensionID;    // in
    TarvHFT coreHFT;                // in: the host's Core table
    TarvCallback handshakeCallback; // out: the handshake procedure
};

// Second argument of the handshake procedure, owned by the host.
struct TarvHandshakeRecord {
    uint8_t hostFields[6];   // the host's own; neither read nor written by the plug-in
    TarvAtom extensionName;  // out
    TarvCallback exportHFTs; // out
    TarvCallback importReplaceAndRegister; // out
    TarvCallback init;                     // out
    TarvCallback unload;                   // out
};

extern "C" {
typedef TarvBool32 (*TarvSetupProc)(uint32_t version, TarvSetupRecord* record);
typedef TarvBool32 (*TarvHandshakeProc)(uint32_t version, TarvHandshakeRecord* record);
typedef TarvBool32 (*TarvStepProc)(void);
typedef uint32_t (*TarvPluginMainProc)(uint32_t hostVersion, uint32_t* answeredVersion,
                                       TarvSetupProc* setup, TarvEntryRecord* entry);
}

// The bundle's one exported symbol.
#define TARV_PLUGIN_MAIN_NAME "TarvPluginMain"
