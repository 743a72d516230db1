// A document's attached files as a file system ("CoreTool" 433 and 239): in the stand-in, a
// folder of the disk per document, made on first use under the system's temporary folder and
// removed with the host.
#pragma once
#include <TarvPDModelHFT.h>

#include <string>

namespace tarv::host::pdf {

// The folder that holds doc's attached files (made when missing).
std::string AttachedFilesFolder(TarvPDDoc doc);

} // namespace tarv::host::pdf
