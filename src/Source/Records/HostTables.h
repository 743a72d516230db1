// Acquisition of the host's function tables by name and version.
#pragma once
#include "HostAccess.h"

// Acquires a table whose version is at least `asked`; writes the granted version and the
// table (null and 0 when refused).
bool AcquireHostTable(const char* name, uint32_t asked, uint32_t* version, TarvHFT* table);

// The thirteen tables of the set-up step, in order.
bool AcquireImportTable();

// The acquisitions with which the import callback begins.
bool ImportHostTables();

// The table acquisitions of the sub-plug-ins' import steps.
bool AcquireRizOreImportTables();
bool AcquireRmxImportTables();
bool AcquireQvkHandlerImportTables();

// The version list walked when the host does not report versions.
inline constexpr uint32_t kHostVersionList[] = {0x50001, 0x50000, 0x40005, 0x40000,
                                                0x20003, 0x20002, 0x20001};
