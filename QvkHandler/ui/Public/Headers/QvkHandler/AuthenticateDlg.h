// The modal dialog that asks for the password of a digital ID, or of a digital-ID file that is
// not open yet.  It only collects a non-empty password; whether the password is right is the
// caller's to decide (or the Verify hook's, which keeps the dialog open while it refuses).
//
// With a digital ID the dialog is the shipped resource "rtkAuthenticate" (20106): the ID's
// name in 'Name', the note in 'Note', the password in 'cpwd', 'Show' (the certificate viewer
// on the ID's certificate), OK and Cancel.  Without one it is built from a layout text of its
// own (20119): the note, the password, OK and Cancel.
#pragma once
#include <RizOreDialogs/UIContext.h>
#include <osutil/SecretBytes.h>

#include <HxCrypt/Certificates/Cert.h>

#include <cstdint>
#include <memory>
#include <string>

namespace HxPKI {
class Credential;
}

class CAuthenticateDlgImpl;

class CAuthenticateDlg {
public:
    static constexpr int32_t kResourceID = 20106;
    static constexpr int32_t kLayoutID = 20119;

    // Without a digital ID: the layout text, with the title and the note when not empty.  The
    // context (not owned; none: no parent window) parents the dialog and goes to Verify.
    CAuthenticateDlg(std::string title, std::string note, const CUIContext* context = nullptr);
    // For a digital ID known by its name only (no certificate to show): the layout text, titled
    // with the name unless a title is given.
    CAuthenticateDlg(std::string name, std::string title, std::string note,
                     const CUIContext* context = nullptr);
    // For a digital ID: 'Name' shows its certificate's subject, 'Show' opens the viewer on it.
    CAuthenticateDlg(const HxPKI::Credential& id, std::string title, std::string note,
                     const CUIContext* context = nullptr);
    virtual ~CAuthenticateDlg();
    CAuthenticateDlg(const CAuthenticateDlg&) = delete;
    CAuthenticateDlg& operator=(const CAuthenticateDlg&) = delete;

    // Replaces the note for the next run; an empty note keeps the layout's.
    void SetNote(std::string note);

    // Runs the dialog.  OK: the typed password goes into password and the answer is true.
    // Cancel: false, and password is left as it was.  A host failure while the dialog runs
    // raises asraise_error with the source "CRtkAuthenticate" and the line of the layout.
    bool DoModal(osutil::SecretBytes& password);

    // Asked on OK with the typed, non-empty password and the dialog's context; false empties
    // the field and keeps the dialog open.
    virtual bool Verify(const osutil::SecretBytes& password, const CUIContext& context);

    const CUIContext& Context() const { return context_ ? *context_ : noContext_; }

private:
    friend class CAuthenticateDlgImpl;
    bool withID_;
    std::string name_, title_, note_;
    std::unique_ptr<HxCrypt::CCert> certificate_;
    const CUIContext* context_;
    CUIContext noContext_;
};
