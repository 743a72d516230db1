// The signature plug-in's save for signing: the document as an incremental update in a
// temporary file beside the target, with the positions of the signature dictionary's two
// placeholders recorded.  While the save is open the document's file ("PDModel" entry 79) is
// the temporary file: the signature layer reads the signed bytes from it (the original ones
// come from the document's own file, which holds the same) and has the placeholders
// rewritten in it ("TelvorHFT" entries 2 to 6).  The target is replaced only after the value
// is in; a save abandoned (or destroyed) deletes the temporary file and leaves the target as
// it was.
#pragma once
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>
#include <TarvSigRecords.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace tarv::host::sig {

// A save for signing that failed; code is the host's (kTarvSigErr*, a host raise's code) and
// err the system's errno when a file step failed.
struct SigningSaveError : std::runtime_error {
    uint32_t code;
    int err;
    SigningSaveError(uint32_t c, int e, const std::string& what)
        : std::runtime_error(what), code(c), err(e) {}
};

class SigningSave {
public:
    // Sends numbered notification 56 (the document is about to be saved) and writes the
    // update.  record names the placeholders: the /ByteRange array and the /Contents string,
    // direct entries of one indirect signature dictionary; their positions in the saved file
    // go into it.  Throws SigningSaveError, before anything is written when the document has
    // no original bytes to append to, is encrypted, or the saved file would reach 2 GiB.
    static std::unique_ptr<SigningSave> Begin(TarvPDDoc doc, const std::string& target,
                                              PlaceholderRecord& record);
    // The same for an object-layer document of its own (an FDF): written whole with header,
    // nothing sent, no PD document's file switched.
    static std::unique_ptr<SigningSave> BeginFull(TarvQelDoc doc, const std::string& target,
                                                  const std::string& header,
                                                  PlaceholderRecord& record);
    ~SigningSave(); // abandons unless committed
    SigningSave(const SigningSave&) = delete;
    SigningSave& operator=(const SigningSave&) = delete;

    // Replaces the target with the saved file; the document then reads the new file.  Refused
    // (SigningSaveError, the save abandoned) before the value is in, after a file failure, or
    // when the document's own file changed while the save was open.
    void Commit();
    // Deletes the temporary file and gives the document its own file back.
    void Abandon();

    bool ValueIsIn() const;
    const std::string& TempPath() const;
    TarvFile File() const;

    struct State;

private:
    SigningSave() = default;
    std::unique_ptr<State> s_;
};

// The whole choreography: Begin, fill (the signature layer's second pass), Commit; any
// exception from fill abandons the save and passes on.
void SignToPath(TarvPDDoc doc, const std::string& target, PlaceholderRecord& record,
                const std::function<void()>& fill);

// Saves for signing open now (for leak checks in tests).
size_t OpenSigningSaves();

} // namespace tarv::host::sig
