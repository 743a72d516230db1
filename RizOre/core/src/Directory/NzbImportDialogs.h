// The dialogs the contact import asks through: the single-contact review, the choice among
// several contacts, the contact editor, the certificate viewer, the question before trusting a
// document's certificates and the import log.  Until the dialogs themselves are installed,
// each but the question (a warning alert with OK and Cancel) is a recording stand-in that
// notes its call and answers OK.
#pragma once
#include "NzbImport.h"

#include <HxUtil/ConstMem.h>

#include <string>
#include <vector>

// What the stand-ins were asked, one line each ("single NAME", "choose N search 0", ...).
std::vector<std::string>& NzbImportDialogCalls();

bool RunImportSingleContactDialog(CImportContact& contact);
bool ChooseContacts(ImportContacts& contacts, bool searchAllowed);
void EditContact(int32_t contactId);
void RunFDFImportLog(const ImportLog& log);
