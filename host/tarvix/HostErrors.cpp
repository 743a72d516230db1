// The texts of the codes the host raises, as tarvix tells them: the code's meaning, then the
// failure's own words when the raise carried them ("the document goes beyond the host's
// limits: objects nested too deeply"), never a bare number of a code the table knows.
#include "BundleRun.h"

#include "core/Host.h"
#include "pdf/security/CryptDocs.h"

#include <TarvCabHFT.h>
#include <TarvCryptDocHFT.h>
#include <TarvCryptHandler.h>
#include <TarvDateHFT.h>
#include <TarvDialogSuites.h>
#include <TarvFileHFT.h>
#include <TarvKeyStoreHFT.h>
#include <TarvKsHFT.h>
#include <TarvPDAnnotHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvPrefsHFT.h>
#include <TarvQelHFT.h>
#include <TarvResourceHFT.h>
#include <TarvTelvorHFT.h>
#include <TarvTextHFT.h>
#include <TarvViewsHFT.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tarvix {

namespace {

// Codes that several tables share (0x40000001, 0x00310001, 0x00310002) have one text that
// fits each of them.
const std::pair<uint32_t, const char*> kTexts[] = {
    {kTarvQelErrParameter, "a host entry was given a bad argument"},
    {kTarvQelErrType, "an object of the document is not of the type expected"},
    {kTarvQelErrRange, "an index lies outside its array"},
    {kTarvQelErrSyntax, "the document cannot be parsed"},
    {kTarvQelErrHeader, "the file is not of the kind expected"},
    {kTarvQelErrLimit, "the document goes beyond the host's limits"},
    {kTarvQelErrFilter, "stream data of the document cannot be decoded"},
    {kTarvQelErrNoRoot, "the document has no catalog"},
    {kTarvQelErrCycle, "an object of the document would contain itself"},
    {kTarvQelErrWrite, "the document could not be written"},
    {kTarvQelErrChanged, "the file changed while it was read"},
    {kTarvQelErrRead, "the file cannot be read"},
    {kTarvPDErrNoPage, "the page number lies outside the document"},
    {kTarvPDErrNoPages, "the document's page tree is missing or broken"},
    {kTarvPDErrBadAnnot, "an annotation of the document is not valid"},
    {kTarvPDErrSecurityNotWritten, "the crypt handler could not write the document's security"},
    {tarv::host::pdf::kErrOpenDenied,
     "the document cannot be opened: none of the digital IDs given is a recipient"},
    {tarv::host::pdf::kErrNoCryptHandler, "no crypt handler is registered for the document's security"},
    {tarv::host::pdf::kErrSecurityData, "the document's encryption dictionary cannot be read"},
    {tarv::host::pdf::kErrNoKey, "a crypt filter of the document has no key"},
    {tarv::host::pdf::kErrPermissionTable,
     "the crypt handler's permission table has cells that are neither 1 nor 0"},
    {kTarvCryptErrDuplicate, "a crypt handler of that name is registered already"},
    {kTarvSigErrFile, "the document's file cannot be read"},
    {kTarvSigErrPosition, "a position lies outside the document's file"},
    {kTarvSigErrTooLarge, "the document's file is 2 GiB or more"},
    {kTarvSigErrSave, "the save for signing failed"},
    {kTarvSigErrBytesNotReady, "the signed bytes are not ready"},
    {kTarvViewsErrParameter, "a view entry was given a bad argument"},
    {kTarvTextErrParameter, "a text entry was given a bad argument"},
    {kTarvTextErrEncoding, "an unknown text encoding or conversion"},
    {kTarvCabErrParameter, "a cabinet or date entry was given a bad argument"},
    {kTarvCabErrNoMemory, "a cabinet ran out of memory, or a date text cannot be read"},
    {kTarvCabErrNoPaths, "no path service is installed"},
    {kTarvCabErrFormat, "the stream holds no cabinet"},
    {kTarvCabErrWrite, "the cabinet's write procedure stopped"},
    {kTarvPrefsErrParameter, "a preference entry was given a bad argument"},
    {kTarvPrefsErrWrite, "the preferences cannot be written"},
    {kTarvResErrParameter, "a resource entry was given a bad argument"},
    {kTarvResErrHandle, "an unknown resource map or handle"},
    {kTarvKsErrParameter, "a script entry was given a bad argument"},
    {kTarvKsErrNotStarted, "the script engine has not started"},
    {kTarvKeyStoreErrParameter, "a key store entry was given a bad argument"},
    {kTarvKeyStoreErrIO, "the key store cannot be read or written"},
    {kTarvUiErrHandle, "an unknown dialog handle"},
    {kTarvUiErrParameter, "a dialog entry was given a bad argument"},
    {kTarvUiErrNoSuite, "a dialog suite was refused"},
    {kTarvUiErrResource, "a dialog resource is missing or cannot be read"},
};

// The file system's codes, as the system tells their causes.
const std::pair<uint32_t, int> kFileCauses[] = {
    {kTarvFileErrGeneral, EIO},     {kTarvFileErrNotFound, ENOENT},
    {kTarvFileErrAccess, EACCES},   {kTarvFileErrExists, EEXIST},
    {kTarvFileErrDiskFull, ENOSPC}, {kTarvFileErrTooMany, EMFILE},
    {kTarvFileErrIsFolder, EISDIR}, {kTarvFileErrNotEmpty, ENOTEMPTY},
    {kTarvFileErrReadOnly, EROFS},  {kTarvFileErrTooLarge, EFBIG},
    {kTarvFileErrBadName, EINVAL}};

} // namespace

std::string HostErrorText(uint32_t code) {
    for (const auto& [file, err] : kFileCauses)
        if (code == file) return std::strerror(err);
    for (const auto& [known, text] : kTexts)
        if (code == known) return text;
    char buf[64];
    std::snprintf(buf, sizeof buf, "the host failed with an unknown error 0x%08X", code);
    return buf;
}

std::string Describe(uint32_t code) {
    const std::string text = HostErrorText(code);
    const std::string cause = tarv::host::Host::Get().CauseOf(code);
    return cause.empty() || cause == text ? text : text + ": " + cause;
}

std::string CannotOpen(const std::string& path, uint32_t code) {
    return "cannot open " + path + ": " + Describe(code);
}

} // namespace tarvix
