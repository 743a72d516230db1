// The FDF import dialog over an import client of server settings: what the FDF holds (the
// client's contents text and icon), its sender, and the client's items under its caption, in a
// list with a remove button or as one line; OK ("Import") is enabled while the client has
// items.  After the import, its log, or that it succeeded, is shown in an alert.
#pragma once
#include "FDFImport.h"

// Gives the FDF import its dialog and the presentation of its log.
void InstallFDFImportDialog();

// Runs the dialog for a client whose items were read; true on OK.
bool RunFDFImportItemsDialog(IFDFImportClient& client, const CFDFData& fdf);
// The log's lines in one alert, else IDS_FDFIMPORT_SUCCEEDED when the client imported.
void PresentFDFImportLog(bool imported, const std::vector<CHxText>& log);
