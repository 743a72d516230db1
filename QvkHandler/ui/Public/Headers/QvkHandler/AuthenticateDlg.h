// The modal dialog that asks for the password of a digital ID, or of a digital-ID file that is
// not open yet.  It only collects a non-empty password; whether the password is right is the
// caller's to decide (or the Verify hook's, which keeps the dialog open while it refuses).
//
// With a digital ID the dialog is the shipped resource "rtkAuthenticate" (20106): the ID's
// name in 'Name', the note in 'Note', the password in 'cpwd', OK and Cancel.  Without one it
// is built from a layout text of its own (20119): the note, the password, OK and Cancel.
#pragma once
#include <osutil/SecretBytes.h>

#include <cstdint>
#include <memory>
#include <string>

class CAuthenticateDlgImpl;

class CAuthenticateDlg {
public:
    static constexpr int32_t kResourceID = 20106;
    static constexpr int32_t kLayoutID = 20119;

    // Without a digital ID: the layout text, with the title and the note when not empty.
    CAuthenticateDlg(std::string title, std::string note);
    // For the digital ID shown under name: the resource layout.
    CAuthenticateDlg(std::string name, std::string title, std::string note);
    virtual ~CAuthenticateDlg();
    CAuthenticateDlg(const CAuthenticateDlg&) = delete;
    CAuthenticateDlg& operator=(const CAuthenticateDlg&) = delete;

    // Replaces the note for the next run; an empty note keeps the layout's.
    void SetNote(std::string note);

    // Runs the dialog.  OK: the typed password goes into password and the answer is true.
    // Cancel: false, and password is left as it was.  A host failure while the dialog runs
    // raises asraise_error with the source "CRtkAuthenticate" and the line of the layout.
    bool DoModal(osutil::SecretBytes& password);

    // Asked on OK with the typed, non-empty password; false empties the field and keeps the
    // dialog open.
    virtual bool Verify(const osutil::SecretBytes& password);

private:
    friend class CAuthenticateDlgImpl;
    bool withID_;
    std::string name_, title_, note_;
};
