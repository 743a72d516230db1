// The FDF import dialog over an import client of server settings: what the FDF holds (the
// client's contents text and icon), its sender, and the client's items under its caption, in a
// list with a remove button or as one line; OK ("Import") is enabled while the client has
// items.  A signed FDF's signature is validated before the dialog shows, with its state's icon,
// its status and a button for its properties; an FDF that carries a request shows the request
// cluster.  OK imports while the dialog is open, and over it the import's log shows in the
// import log dialog, a success without log lines in an alert the user may switch off, and a
// failure in an alert.
#pragma once
#include "FDFImport.h"

#include <HxUtil/Iterator.h>

#include <TarvUiViewer.h>

#include <vector>

// Gives the FDF import its dialog.
void InstallFDFImportDialog();

// Runs the dialog for a client whose items were read; true when OK imported.
bool RunFDFImportItemsDialog(IFDFImportClient& client, const CFDFData& fdf);
// A failure: IDS_ErrFDFImportFailed; a success with log lines: the import log dialog; without
// any: IDS_FDFIMPORT_SUCCEEDED unless the user switched it off ("qvkline:TSSImportSucceeded").
void PresentFDFImportLog(bool imported, const std::vector<CHxText>& log);

// The import log dialog ("rtkImportLog") over the lines from first up to last, in order.  The
// dialog keeps its own copies of both iterators.
void RunFDFImportLogDialog(TarvUiWindow parent, const HxUtil::IIterator<CHxText>& first,
                           const HxUtil::IIterator<CHxText>& last);
void RunFDFImportLogDialog(TarvUiWindow parent, std::vector<CHxText>& log);
