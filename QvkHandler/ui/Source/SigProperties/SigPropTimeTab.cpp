// The Date/Time tab: the signing time and whether an RFC 3161 time stamp vouches for it, with
// the authority, its certificate, the policy and the time stamp's errors.
#include "SigPropTabs.h"
#include "SigPropViewer.h"

#include "ErrorCab.h"
#include "ErrorDialog.h"
#include "PDFDate.h"

#include <iterator>
#include <HxCrypt/Algorithms/OID.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/Sessions.h>
#include <RizOre/SigDict/SigVerSessionQueries.h>
#include <RizOreDialogs/DialogUtils.h>
#include <RizOreDialogs/SigTexts.h>
#include <TarvCabHFT.h>
#include <TarvDateHFT.h>

#include <cstring>
#include <optional>

namespace {

constexpr int32_t kSumIcon = TarvFourCC("i5Su"), kSumText = TarvFourCC("s5Su"),
                  kDate = TarvFourCC("e5Dt"), kCluster = TarvFourCC("c5TS"),
                  kWhat = TarvFourCC("s5E1"), kTsaLabel = TarvFourCC("s5Sg"),
                  kTsa = TarvFourCC("e5Sg"), kCert = TarvFourCC("b5Ct"),
                  kPolicy = TarvFourCC("s5Pl"), kErrText = TarvFourCC("s5Er"),
                  kErrButton = TarvFourCC("b5Er");
// The items of the whole pane, labels included, which AddItemIDs hands over in this order.
constexpr int32_t kItems[] = {TarvFourCC("i5Su"), TarvFourCC("s5Su"), TarvFourCC("s5Dt"), TarvFourCC("e5Dt"), TarvFourCC("c5TS"), TarvFourCC("s5E1"), TarvFourCC("g501"), TarvFourCC("s5Sg"), TarvFourCC("e5Sg"), TarvFourCC("b5Ct"), TarvFourCC("s5Pl"), TarvFourCC("g502"), TarvFourCC("s5Er"), TarvFourCC("b5Er")};

// A date of a text: a PDF date ("D:..."), else a GeneralizedTime.
std::optional<CHxDate> DateOfText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    TarvDateRec rec{};
    // The PDF form is tried first. Only a text it rejects goes to the GeneralizedTime parser, and
    // a failure there gives no date instead of an exception.
    if (ParsePDFDate(text.c_str(), &rec)) return CHxDate(rec);
    try {
        CHxDate d;
        d.Parse(text.c_str(), TarvHxDate::kFormGeneralizedTime);
        return d;
    } catch (...) {
        return std::nullopt;
    }
}

// A missing date is passed on as null, which SigProp_DateText turns into the "not available" text.
CHxText DateText(const std::optional<CHxDate>& date) {
    CHxText out;
    return SigProp_DateText(out, date ? &*date : nullptr);
}

// The provider keeps its errors as objects, which a copy of the host cabinet leaves out: the
// copy's "Errors" gets their one-line texts under the same keys.
void KeepErrorTexts(const HxUtil::CCab& result, CHxCab& stamp) {
    if (!result.KnownKey("Errors") || result.GetType("Errors") != HxUtil::CCab::kCab) return;
    // Texts are added only where the copy already has an "Errors" cabinet to take them.
    if (stamp.GetType("Errors") != kTarvCabCab) return;
    const HxUtil::CCab errors = result.GetCab("Errors");
    CHxCab texts = stamp.GetCab("Errors");
    // The keys are decimal numbers from 0, so two errors stand under "0" and "1". ErrorTexts
    // counts the same way when it reads them back.
    for (uint32_t i = 0; i < errors.NumKeys(); ++i) {
        const std::string key = std::to_string(i);
        if (!errors.KnownKey(key.c_str()) || errors.GetType(key.c_str()) != HxUtil::CCab::kCustom) continue;
        auto* entry = dynamic_cast<HxPKI::CErrCabEntry*>(errors.GetCustom(key.c_str()));
        // A custom object of another class, or an entry without an error, gives a null text and
        // adds nothing. Otherwise the cabinet takes ownership of the text.
        if (TarvText text = entry && entry->Error() ? FormatExceptionText(*entry->Error(), true) : nullptr)
            texts.PutTextAdopt(key.c_str(), text);
    }
}

} // namespace

// Finds the time stamp among the session's unsigned property results. Each early return leaves the
// fields at their start values, and the tab then behaves as one without a time stamp.
CTimeTab::CTimeTab(SigPropDialogImpl* dialog, int32_t titleID)
    : CSigPropTab(dialog, titleID, kTimePane, 1) {
    HxPKI::IDocVerSession* session = dialog_->session;
    if (!session) return;
    HxPKI::PropIterator entry = HxPKI::FindTimeStampResult(session);
    if (entry == session->UnsignedPropResultsEnd()) return;
    auto provider = entry->GetVerSessions();
    // Only the first verification session of the entry is looked at, and it must exist before its
    // name can be read.
    if (provider == entry->GetVerSessionsEnd()) return;
    const HxUtil::STLBasicString name = provider->GetName();
    if (std::string(name.data(), name.size()) != "TSP") return;
    stamp_ = CHxCab(entry->GetCab().HostCab());
    // Must follow the copy of the cabinet, because it adds the texts to stamp_.
    KeepErrorTexts(entry->GetCab(), stamp_);
    result_ = &*provider;
    // "NoTime" set to true withdraws the time only. The cabinet and the session stay available to
    // the other getters.
    hasTimeStamp_ = !(stamp_.HasKey("NoTime") && stamp_.GetBool("NoTime", false));
}

void CTimeTab::AddItemIDs(std::vector<int32_t>& ids) {
    ids.insert(ids.end(), std::begin(kItems), std::end(kItems));
}

void CTimeTab::Bind() {
    BindButton<&CTimeTab::OnShowCertificate>(kCert);
    BindButton<&CTimeTab::OnShowErrors>(kErrButton);
}

// Returns true on both paths, so this tab has a summary line even without a time stamp.
bool CTimeTab::GetSummaryLine(const char*& icon, CHxText& text) {
    if (hasTimeStamp_ && result_) {
        HxUtil::CCab cab(stamp_.Cab());
        const int32_t status = HxPKI::CPropAttributes::GetStatus(cab);
        // icon is a bare pointer, so the string behind it must outlive the call. The next call
        // that finds a time stamp, on whichever CTimeTab, overwrites it.
        static std::string shown;
        shown = CSign_GetTimeStampIcon(status);
        // A status without an icon or text of its own gets the alert icon and the "unknown" text.
        icon = shown.empty() ? "A_Alert2_Sm_N.png" : shown.c_str();
        const std::string id = CSign_GetTimeStampStatusTextId(status);
        text = SigPropStr(id.empty() ? "IDS_TABBEDSIGPROP_TIMESTAMP_UNKNOWN" : id.c_str());
        return true;
    }
    icon = "A_Alert2_Sm_N.png";
    text = SigPropStr("IDS_TABBEDSIGPROP_TIMESTAMP_NOTIMESTAMP");
    return true;
}

CHxText CTimeTab::GetTimeText() {
    // The cabinets' texts are read as copies: they stay the cabinets'.
    if (hasTimeStamp_) {
        // A time stamp without a "Time" ends here. The signature's own time is not put in its
        // place.
        if (!stamp_.HasKey("Time")) return SigProp_NotAvailable();
        HxUtil::CMemBlob bytes = stamp_.GetBinary("Time");
        // Exactly the size of a date record means the bytes are one, and they are copied into an
        // aligned local. Any other size is read as a date text.
        if (bytes.Size() == sizeof(TarvDateRec)) {
            TarvDateRec rec;
            std::memcpy(&rec, bytes.Data(), sizeof rec);
            return DateText(CHxDate(rec));
        }
        return DateText(DateOfText(ToUtf8(CHxText(stamp_.GetTextRef("Time")))));
    }
    // If "M" is present here but cannot be parsed, the result is "not available" and the
    // dictionary is not tried.
    if (!dialog_->properties.IsEmpty() && dialog_->properties.HasKey("M"))
        return DateText(DateOfText(ToUtf8(CHxText(dialog_->properties.GetTextRef("M")))));
    if (dialog_->sigDict.GetType() == kQelDict) {
        CQelObj m = dialog_->sigDict.Get(QelAtom("M"));
        if (m.GetType() == kQelString) return DateText(DateOfText(m.GetStdString()));
    }
    return SigProp_NotAvailable();
}

// result_ may be null, and the helper then answers with the "not available" text.
CHxText CTimeTab::GetTsaName() {
    CHxText out;
    return SigProp_SessionSignerName(out, result_);
}

bool CTimeTab::HasPolicyID() {
    return !stamp_.IsEmpty() && stamp_.HasKey("PolicyID");
}

CHxText CTimeTab::GetPolicyText() {
    if (!HasPolicyID()) return SigProp_NotAvailable();
    try {
        const std::string dotted = HxCrypt::COID(stamp_.GetBinary("PolicyID")).toDotted();
        if (dotted.empty()) return SigProp_NotAvailable();
        return CHxText(dotted.c_str(), TextEncoding::PDFText);
    } catch (...) {
        // Contents that are no identifier read as not available; the tab still fills.
        return SigProp_NotAvailable();
    }
}

// Uses GetSummaryLine for its own first row, so the icon and sentence match those given to the
// Summary tab. The date is filled in either case, the rest only with a time stamp.
void CTimeTab::FillItems() {
    const char* icon = nullptr;
    CHxText text;
    GetSummaryLine(icon, text);
    SetIcon(0, kSumIcon, icon);
    SetFit(kSumText, text);
    SetText(kDate, GetTimeText());
    if (hasTimeStamp_) {
        SetFit(kWhat, SigPropStr("IDS_TABBEDSIGPROP_TIMESTAMP_WHAT_IS_TIMESTAMP"));
        SetText(kTsa, GetTsaName());
        CHxText detail = SigPropStr(HasPolicyID() ? "IDS_TABBEDSIGPROP_TIMESTAMP_POLICY_DETAIL"
                                                  : "IDS_TABBEDSIGPROP_TIMESTAMP_POLICY_DETAIL_NONE");
        // The tokens are nested: the policy goes into the detail, then the finished detail into
        // the sentence. In the other order the sentence would take in a detail whose %sPOLICY% is
        // still open.
        detail.ReplaceToken("%sPOLICY%", GetPolicyText());
        CHxText sentence = SigPropStr("IDS_TABBEDSIGPROP_TIMESTAMP_POLICY");
        sentence.ReplaceToken("%sPOLSENTENCE%", detail);
        SetFit(kPolicy, sentence);
        SetFit(kErrText, SigPropStr("IDS_TABBEDSIGPROP_TIMESTAMP_ERRORS"));
    }
    // Has to come last, since it may hide the error row that was filled just above.
    FinishItems();
}

void CTimeTab::FinishItems() {
    if (hasTimeStamp_) {
        CHxCab errors = stamp_.HasKey("Errors") ? stamp_.GetCab("Errors") : CHxCab(nullptr);
        // With no errors, both the explanation and its button go.
        if (errors.IsEmpty() || errors.NumKeys() == 0)
            dialog_->HideItemsAndFit(this, {kErrText, kErrButton});
        // The certificate is shown from the session's graph, so the button needs both the session
        // and a graph.
        Enable(kCert, result_ && result_->GetGraph());
        return;
    }
    // Without a time stamp only the summary row and the date with its label remain.
    for (int32_t id : {kCluster, kWhat, kTsaLabel, kTsa, kCert, kPolicy, kErrText, kErrButton})
        Hide(id);
}

void CTimeTab::OnShowCertificate() {
    if (result_) SigPropShowSessionChain(*result_, 1, 96);
}

std::vector<CHxText> CTimeTab::ErrorTexts() const {
    std::vector<CHxText> out;
    if (stamp_.IsEmpty() || !stamp_.HasKey("Errors")) return out;
    CHxCab errors = stamp_.GetCab("Errors");
    // Stops at the first missing number, so keys "0", "1" and "3" would give two texts.
    for (int32_t i = 0;; ++i) {
        const std::string key = std::to_string(i);
        if (!errors.HasKey(key.c_str())) break;
        // Entries of the plain string type are read as PDFText bytes, and the others as text
        // objects.
        const char* bytes = errors.GetType(key.c_str()) == kTarvCabString ? errors.GetString(key.c_str()) : nullptr;
        out.push_back(bytes ? CHxText(bytes, TextEncoding::PDFText)
                            : CHxText(errors.GetTextRef(key.c_str())));
    }
    return out;
}

void CTimeTab::OnShowErrors() {
    const std::vector<CHxText> texts = ErrorTexts();
    // texts must stay alive for the whole call, which gets pointers to its first element and past
    // its last. With no errors the two are equal.
    BetterErrorDialog_ShowTexts(texts.data(), texts.data() + texts.size(), 0);
}
