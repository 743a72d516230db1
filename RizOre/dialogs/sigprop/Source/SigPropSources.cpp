/*
 * Answers the properties dialog's questions about a signature by forwarding each one to a live
 * signature object. The field adapter reads the widget's cabinets and the field's "V" entry and
 * asks the host about revisions, while the other adapter returns what CQelSigData already holds.
 * Both keep a plain reference, so the signature must outlive the source made for it. Both also
 * pass their own Status() and Handler() through one helper to get the status text.
 */
#include "SigPropSources.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "RizOre/SigDict/CQelSigData.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/SigDict/SigInfo.h"

#include <TarvSigProperties.h>
#include <TarvTelvorCallbacks.h>

namespace {

constexpr const char* kSource = "CRtkSigProp";

// The texts of a signature dictionary's entries as a cabinet.
CHxCab DictTexts(const CQelObj& dict, std::initializer_list<const char*> keys) {
    CHxCab out;
    // The cabinet is created before the type check, so an object of another type gives an empty
    // cabinet and not a null one.
    out.EnsureCab();
    if (dict.GetType() != 6) return out;
    for (const char* key : keys) {
        CQelObj v = dict.Get(QelAtom(key));
        // A missing key, or a value of another type, gets no entry at all, so a reader sees
        // absence and not an empty text.
        if (v.GetType() != 5) continue;
        CHxText t = CHxText::Adopt(v.GetText());
        out.PutText(key, t.Text());
    }
    return out;
}

CHxText StatusTextOf(const CHxCab& status, const TarvSecurityHandlerRec* handler) {
    SigInfo info;
    info.cab = status;
    return SigInfo_GetStatusText(info, handler, 7, 0);
}

class FieldSigSource : public ISigPropSource {
public:
    explicit FieldSigSource(CDSSig& sig) : sig_(sig) {}
    bool InDocument() const override { return true; }
    const TarvSecurityHandlerRec* Handler() const override { return sig_.GetHandler(false); }
    void* Engine() const override { return sig_.HandlerData(); }
    TarvPDDoc Document() const override { return sig_.Document(); }
    CHxCab Status() override { return CHxCab(sig_.Widget().Cabinets().layerState); }
    CHxCab Certificates() override { return CHxCab(sig_.Widget().Cabinets().certificates); }
    CHxCab Properties() override {
        return DictTexts(SigDict(), {"Reason", "Location", "ContactInfo", "Prop_MDP"});
    }
    CHxCab Names() override { return CHxCab(sig_.Widget().Cabinets().widgetState); }
    CQelObj SigDict() override {
        const CQelObj& field = sig_.Field();
        // Without a field dictionary this is a default object, which DictTexts turns into an empty
        // Properties() cabinet.
        return field.GetType() == 6 ? field.Get(QelAtom("V")) : CQelObj();
    }
    CHxText StatusText() override { return StatusTextOf(Status(), Handler()); }
    int32_t SignedRevision() override {
        return Ask([&] {
            return HostEntry<TarvTelvorField::SignedRevisionProc>(
                gTelvorPrivHFT, TarvTelvorField::kSignedRevision)(Document(), sig_.Field().Value(),
                                                                  sig_.Field().Value());
        });
    }
    int32_t RevisionCount() override {
        return Ask([&] {
            return HostEntry<TarvTelvorField::RevisionCountProc>(
                gTelvorPrivHFT, TarvTelvorField::kRevisionCount)(Document());
        });
    }
    bool ValidationReset() override { return sig_.IsCleared(); }
    void Refresh() override { sig_.Reload(false); }
    void ValidateAgain() override {
        HX_HOST_CALL(kSource, HostEntry<TarvSigProperties::ValidateAgainProc>(
                                  gTelvorHFT, TarvSigProperties::kValidateAgain)(
                                  Document(), sig_.Field().Value(), 0));
    }
    CHxText TakeErrorText() override {
        // The text is handed out only while the validity is 1; otherwise it stays stored in the
        // signature.
        if (sig_.GetValidity() != 1 || sig_.ErrorText().IsEmpty()) return CHxText();
        // Copied before the original is cleared, so a second call finds nothing and returns an
        // empty text.
        CHxText text(sig_.ErrorText());
        sig_.ClearErrorText();
        return text;
    }

private:
    // Runs a host query and turns any exception into 0, so a failing host gives "revision unknown"
    // and the error doesn't reach the dialog.
    template <class F> int32_t Ask(F&& ask) {
        try {
            return HX_HOST_CALL(kSource, ask());
        } catch (...) {
            return 0;
        }
    }
    CDSSig& sig_;
};

class DataSigSource : public ISigPropSource {
public:
    // The revision numbers, the reset flag, Refresh and the error text aren't overridden here, so
    // ISigPropSource's own versions answer for this kind of signature.
    explicit DataSigSource(CQelSigData& sig) : sig_(sig) {}
    bool InDocument() const override { return false; }
    const TarvSecurityHandlerRec* Handler() const override { return sig_.handler; }
    void* Engine() const override { return sig_.handlerContext; }
    TarvPDDoc Document() const override { return sig_.document; }
    CHxCab Status() override { return sig_.sigInfo.cab; }
    CHxCab Certificates() override { return sig_.certificates; }
    CHxCab Properties() override { return sig_.properties; }
    CHxText ContactInfo() override { return sig_.GetContactInfo(); }
    CHxText PropMDP() override { return sig_.GetPropMDP(); }
    CHxCab Names() override { return sig_.results; }
    CQelObj SigDict() override { return sig_.sigDict; }
    CHxText StatusText() override { return StatusTextOf(Status(), Handler()); }
    void ValidateAgain() override {
        // Serves only as the argument of the call and is dropped on return; Status() reads
        // sigInfo.cab.
        CHxCab status;
        sig_.Validate(0, status);
    }

private:
    CQelSigData& sig_;
};

} // namespace

std::unique_ptr<ISigPropSource> MakeFieldSigSource(CDSSig& sig) {
    return std::make_unique<FieldSigSource>(sig);
}

std::unique_ptr<ISigPropSource> MakeDataSigSource(CQelSigData& sig) {
    return std::make_unique<DataSigSource>(sig);
}
