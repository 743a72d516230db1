// A document's attached files as a file system ("CoreTool" 433 and 238): in the stand-in, a
// folder of the disk per document, made on first use under the system's temporary folder and
// removed with the host.  433 fills it from the document's embedded files (/Names
// /EmbeddedFiles; an entry whose name is not a plain file name, or whose stream does not
// decode, is left out); 238 puts the files that were added or changed into that tree, so that
// the next save writes them, and changes nothing when the folder was only read.
#pragma once
#include <TarvPDModelHFT.h>

#include <string>

namespace tarv::host::pdf {

// Embeds the bytes as the attached file of that name (replacing an entry of the same name),
// as the viewer's "importDataObject" does.
void EmbedFile(TarvPDDoc doc, const std::string& name, const std::string& data);

// The folder that holds doc's attached files (made when missing).
std::string AttachedFilesFolder(TarvPDDoc doc);

} // namespace tarv::host::pdf
