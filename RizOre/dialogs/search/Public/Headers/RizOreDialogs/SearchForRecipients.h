// The recipient search: the user looks people up by name and e-mail address in the directories
// the signature layer knows (one directory and a group of it, or all of them), and picks rows
// of the results; only entries that meet the caller's requirements are listed ("encryption":
// at least one certificate fit for encryption).  Directories with their own search window or a
// listing of their members are served too.
#pragma once
#include "RizOre/State/CDirectoryManager.h"

#include "CHxCab.h"

#include <HxUtil/Iterator.h>

#include <TarvUiViewer.h>

#include <string>
#include <vector>

using DirectoryRecord = CDirectoryManager::Entry;
using DirectoryIterator = HxUtil::IIterator<const DirectoryRecord*>;

// The directories of [first, end) (copies of both iterators are kept), asking for the output
// fields (texts under "0", "1", ...) and the directory's own customOutputFields (or none), with
// the fixed criteria extraCriteria and the requirements.  OK copies each chosen entry into
// chosen under "0", "1", ... and answers true; Cancel leaves chosen alone and answers false, as
// does an exception, which is reported.
bool RunSearchForRecipientsDialog(TarvUiWindow parent, const DirectoryIterator& first,
                                  const DirectoryIterator& end, const CHxCab& outputFields,
                                  const CHxCab* customOutputFields, bool showDirectoryOptions,
                                  const CHxCab& extraCriteria, const CHxCab& requirements,
                                  CHxCab& chosen);

// The choose-contacts dialog's search: the recipient search over the directories, asking for
// names, certificates and addresses of every entry that has certificates.
bool SearchContactDirectories(const std::vector<CDirectoryManager::Entry>& directories,
                              CHxCab& results);

// The manager's directories in its order (read on first use): those whose ID is in a non-empty
// include list, else those not in a non-empty exclude list, else all.  The lists hold atoms
// under "0", "1", ...; either may be null.
void SelectDirectories(CDirectoryManager& manager, const CHxCab* include, const CHxCab* exclude,
                       std::vector<const DirectoryRecord*>& sink);
