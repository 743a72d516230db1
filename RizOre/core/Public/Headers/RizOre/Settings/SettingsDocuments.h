// Settings documents: a new PDF document of one empty 99 by 99 page carrying settings as its
// attachment "SecuritySettings.xml", and a settings file opened for an import.
#pragma once
#include "CHxPathName.h"
#include "CPDDoc.h"

class ISecuritySettings;

// The XML of every category the settings hold (root "SecuritySettings") attached to a new
// document; none when the XML is empty or the attachment cannot be written (the new document
// is closed then).  The caller closes the document.
CPDDoc CreateSettingsDocument(ISecuritySettings& settings);

// The document at path, opened with the host's standard authentication; none when the
// signature plug-in's certification check says it carries no certification (status 2), in
// which case it is closed again and uncertified, when given, is set.  The caller closes the
// document.
CPDDoc OpenSettingsDocument(const CHxPathName& path, bool* uncertified = nullptr);
