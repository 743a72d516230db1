// Security settings carried by a PDF document: an attached "SecuritySettings.xml" whose root
// element is "SecuritySettings", imported into the preferences when the document's certifier is
// trusted or the user agrees.
#pragma once
#include "CHxPathName.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The settings store the import merges into: reading the XML text of the categories in mask
// (true when anything was read), and writing what was merged into the preferences (false when
// it was refused and nothing was written).
class ISettingsImport {
public:
    virtual ~ISettingsImport() = default;
    virtual bool Merge(const std::string& xml, uint32_t categoryMask) = 0;
    // The same of a settings file read from the stream as it is parsed (length: its size, a
    // hint); by default through its text read whole.
    virtual bool MergeStream(TarvStream stream, size_t length, uint32_t categoryMask);
    virtual bool Apply() = 0;
};
// The store in use (null: nothing can be imported); answers the earlier one.
ISettingsImport* SetSettingsImport(ISettingsImport* store);

// A settings file's text, which may carry passwords: wiped when it goes.
struct WipedSettingsText {
    std::string text;
    WipedSettingsText() = default;
    WipedSettingsText(const WipedSettingsText&) = delete;
    WipedSettingsText& operator=(const WipedSettingsText&) = delete;
    ~WipedSettingsText();
};

// The attachment's path in the document's attached files; the host's error code, 0 on success.
int32_t OpenSettingsAttachment(TarvPDDoc doc, CHxPathName& path);
// The attachment's XML text; false when there is none, with why (when given) saying so.
bool LoadSettingsFromDocument(TarvPDDoc doc, std::string& xml, std::string* why = nullptr);
// Why a settings file was not imported, on the console ("the settings file
// "SecuritySettings.xml" " and what).
void ReportSettingsFile(const std::string& what);
// Two questions in turn (string resources 42 and 43, Yes and No); true only when both are
// answered Yes, and the second is asked only after a first Yes.
bool ConfirmSettingsImport();
// 0 no document; 2 when the document's certification check answers true; else 0 when asking is
// not allowed, 2 when the user agrees and 1 when not.
int32_t ApproveSettingsImport(TarvPDDoc doc, uint16_t mayAsk);
// Merges the document's settings file into the settings, read from the attached file as it is
// parsed, never held whole; false when the file cannot be read, with why saying so, else true
// with merged telling whether anything was set.
bool MergeSettingsFromDocument(TarvPDDoc doc, uint32_t mask, bool& merged, std::string& why);
// When it is approved, applies what was merged; 0 when an approved import wrote nothing, else
// the approval.
int32_t ApplyImportedSettings(TarvPDDoc doc, uint16_t mayAsk);
// "PrivRizOreHFT" entry 5: 0 nothing imported, 1 declined, 2 imported; never throws.
extern "C" int32_t PrivRizOreHFT_ImportSettings(TarvPDDoc doc, uint16_t mayAsk,
                                                TarvBool32 oneCategory);
