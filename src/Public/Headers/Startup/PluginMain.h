// The bundle's entry point and the set-up and handshake procedures it hands the host.
#pragma once
#include <TarvCF.h>
#include <TarvPluginRecords.h>

// The bundles of the plug-in and of the host, retained at entry.
extern CFTypeRef gPluginBundle;
extern CFTypeRef gHostBundle;

extern "C" __attribute__((visibility("default"))) uint32_t TarvPluginMain(uint32_t hostVersion,
                                                                          uint32_t* answeredVersion,
                                                                          TarvSetupProc* setup,
                                                                          TarvEntryRecord* entry);
extern "C" TarvBool32 PluginSetup(uint32_t version, TarvSetupRecord* record);
extern "C" TarvBool32 PluginHandshake(uint32_t version, TarvHandshakeRecord* record);
