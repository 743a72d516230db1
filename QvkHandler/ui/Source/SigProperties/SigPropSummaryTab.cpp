// The Summary tab: the signer with a button for the certificate, reason, time and location,
// up to four lines of the other tabs, and the application and version that signed.
#include "SigPropTabs.h"
#include "SigPropViewer.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <iterator>
#include <TarvQelHFT.h>

#include <string>

namespace {

// Items that FillItems writes or Bind wires. They are named apart from kItems because the code
// addresses them one by one.
constexpr int32_t kName = TarvFourCC("e2Nm"), kCert = TarvFourCC("b2Ct"),
                  kReason = TarvFourCC("e2Rs"), kDate = TarvFourCC("e2Dt"),
                  kLocation = TarvFourCC("e2Ln"), kVersion = TarvFourCC("s2Vr");
// One row for each summary line, the icon item first and the text item second. The row number is
// also the icon slot, so the row count, the bound in FillItems and the 4 handed to the base
// constructor have to change together.
constexpr int32_t kRows[4][2] = {{TarvFourCC("i2a_"), TarvFourCC("s2a_")},
                                 {TarvFourCC("i2b_"), TarvFourCC("s2b_")},
                                 {TarvFourCC("i2c_"), TarvFourCC("s2c_")},
                                 {TarvFourCC("i2d_"), TarvFourCC("s2d_")}};
constexpr int32_t kItems[] = {TarvFourCC("s2Nm"), TarvFourCC("e2Nm"), TarvFourCC("b2Ct"), TarvFourCC("s2Rs"), TarvFourCC("e2Rs"), TarvFourCC("s2Dt"), TarvFourCC("e2Dt"), TarvFourCC("s2Ln"), TarvFourCC("e2Ln"), TarvFourCC("c2De"), TarvFourCC("i2a_"), TarvFourCC("s2a_"), TarvFourCC("g201"), TarvFourCC("i2b_"), TarvFourCC("s2b_"), TarvFourCC("g202"), TarvFourCC("i2c_"), TarvFourCC("s2c_"), TarvFourCC("g203"), TarvFourCC("i2d_"), TarvFourCC("s2d_"), TarvFourCC("g204"), TarvFourCC("s2Vr")};

CHxText Plain(const char* utf8) {
    return CHxText(utf8, TextEncoding::Viewer8Bit);
}

// Gives the shared test the signature the host enumeration calls. 1 lets the enumeration go on,
// and 0 ends it at the first pre-release entry.
TarvBool32 PreReleaseProc(TarvQelObj key, TarvQelObj value, void* data) {
    return SigProp_IsNotPreRelease(key, value, data) ? 1 : 0;
}

} // namespace

// The 4 is the number of icon slots the base class keeps, and SetIcon ignores a slot at or past
// that number.
CSummaryTab::CSummaryTab(SigPropDialogImpl* dialog, int32_t titleID)
    : CSigPropTab(dialog, titleID, kSummaryPane, 4) {}

void CSummaryTab::AddItemIDs(std::vector<int32_t>& ids) {
    ids.insert(ids.end(), std::begin(kItems), std::end(kItems));
}

void CSummaryTab::Bind() {
    BindButton<&CSummaryTab::OnShowCertificate>(kCert);
}

// Writes the signer's own fields first, then the rows, then the version. Rows without a collected
// line keep what the pane gave them, and lines after the fourth are dropped.
void CSummaryTab::FillItems() {
    CHxText name;
    // The helper returns a reference to name, so name has to be a local that outlives the call.
    SetText(kName, SigProp_GetSignerName(name, *dialog_));
    SetText(kDate, GetDateText());
    // The certificate comes from the verification session, so without one the button is disabled.
    // OnShowCertificate tests the session again itself.
    Enable(kCert, dialog_->session != nullptr);
    SetText(kReason, GetReasonText());
    SetText(kLocation, GetLocationText());
    std::vector<SigPropSummaryLine> lines;
    dialog_->CollectSummaryLines(lines);
    for (size_t i = 0; i < lines.size() && i < 4; ++i) {
        SetIcon(i, kRows[i][0], lines[i].first);
        SetFit(kRows[i][1], lines[i].second);
    }
    // The string is a template. The version text takes the place of its %sVERSION% token, so a
    // translation must keep that token.
    CHxText version = SigPropStr("IDS_TABBEDSIGPROP_SUMMARY_VERSION");
    version.ReplaceToken("%sVERSION%", GetVersionText());
    SetText(kVersion, version);
}

// Builds a passing CTimeTab that is never shown, because its constructor alone finds the time
// stamp. The date here therefore follows the same choice of source as the Date/Time tab, whether
// or not that tab has been opened.
CHxText CSummaryTab::GetDateText() {
    CTimeTab time(dialog_, 0);
    return time.GetTimeText();
}

// The properties cabinet wins over the signature dictionary. A dictionary entry that is not a
// string counts as absent, so the result is a real text or the "not available" text.
CHxText CSummaryTab::PropertyText(const char* key) {
    if (!dialog_->properties.IsEmpty() && dialog_->properties.HasKey(key))
        return CHxText(dialog_->properties.GetTextRef(key));
    if (dialog_->sigDict.GetType() == kQelDict) {
        CQelObj value = dialog_->sigDict.Get(QelAtom(key));
        if (value.GetType() == kQelString) return CHxText::Adopt(value.GetText());
    }
    return SigProp_NotAvailable();
}

CHxText CSummaryTab::GetReasonText() {
    return PropertyText("Reason");
}

CHxText CSummaryTab::GetLocationText() {
    return PropertyText("Location");
}

// Same order of sources as PropertyText, but for a name. The null atom means that neither source
// had one, and GetVersionText then stops at "not available".
TarvAtom CSummaryTab::GetFilterAtom() {
    if (!dialog_->properties.IsEmpty() && dialog_->properties.GetType("Filter") == 2)
        return dialog_->properties.GetAtom("Filter", kTarvNullAtom);
    if (dialog_->sigDict.GetType() == kQelDict) {
        CQelObj filter = dialog_->sigDict.Get(QelAtom("Filter"));
        if (filter.GetType() == kQelName) return filter.GetName();
    }
    return kTarvNullAtom;
}

// Follows /Prop_Build and then /App in the signature dictionary. A level that is missing or no
// dictionary gives a null object, which the callers test before they read a key from it.
CQelObj CSummaryTab::AppDict() {
    if (dialog_->sigDict.GetType() != kQelDict) return CQelObj();
    CQelObj build = dialog_->sigDict.Get(QelAtom("Prop_Build"));
    if (build.GetType() != kQelDict) return CQelObj();
    CQelObj app = build.Get(QelAtom("App"));
    return app.GetType() == kQelDict ? app : CQelObj();
}

// Maps the /Name of the signing application to the name shown. Without a name object it falls back
// to a fixed product name, and a name outside the list is shown as it stands.
CHxText CSummaryTab::GetProducerName() {
    CQelObj app = AppDict();
    CQelObj name = app.IsNull() ? CQelObj() : app.Get(QelAtom("Name"));
    if (name.GetType() != kQelName) return Plain("Orvane Tarvix");
    const std::string n = SigPropAtomText(name.GetName());
    if (n == "Pernot") return Plain("Orvane Pernot");
    if (n == "Velmora" || n == "Velmora-Pro") return Plain("Orvane Tarvix");
    if (n == "Orvane PDF Library") return Plain("Orvane Server");
    return Plain(n.c_str());
}

// An empty text stands for "no /REx string" and sends GetVersionText on to the number in /R.
CHxText CSummaryTab::GetProducerREx() {
    CQelObj app = AppDict();
    CQelObj rex = app.IsNull() ? CQelObj() : app.Get(QelAtom("REx"));
    if (rex.GetType() != kQelString)
        return CHxText(static_cast<const char*>(""), TextEncoding::Viewer8Bit);
    return CHxText::Adopt(rex.GetText());
}

// Splits /R into its upper and lower 16 bits: 458754 is 7 * 65536 + 2, so major is 7 and minor is
// 2. The outputs are set only when the result is true, and a failure while reading counts as no
// release.
bool CSummaryTab::GetProducerRelease(int32_t& r, int32_t& major, int32_t& minor) {
    try {
        CQelObj app = AppDict();
        CQelObj release = app.IsNull() ? CQelObj() : app.Get(QelAtom("R"));
        if (release.GetType() != kQelInt) return false;
        r = release.GetInt();
        // The shift is done unsigned, so a negative r gives a major of 32768 to 65535 and not a
        // negative one.
        major = static_cast<int32_t>(static_cast<uint32_t>(r) >> 16);
        minor = r & 0xFFFF;
        return true;
    } catch (...) {
        return false;
    }
}

// Enumerates the entries of /Prop_Build with PreReleaseProc and takes a result of 0 as "one of
// them is a pre-release". all starts at 1, the answer for no match.
bool CSummaryTab::IsPreRelease() {
    if (dialog_->sigDict.GetType() != kQelDict) return false;
    CQelObj build = dialog_->sigDict.Get(QelAtom("Prop_Build"));
    if (build.GetType() != kQelDict) return false;
    TarvCallback cb = HostCallback(reinterpret_cast<TarvProc>(&PreReleaseProc));
    TarvBool32 all = 1;
    try {
        all = HX_HOST_CALL("CSummaryTab",
                           HostEntry<TarvQel::EnumProc>(gQelHFT, TarvQel::kEnum)(build.Value(), cb,
                                                                                 nullptr));
    } catch (...) {
        // The callback is destroyed on this path too, before the exception goes on to the caller.
        HostDestroyCallback(cb);
        throw;
    }
    HostDestroyCallback(cb);
    return all == 0;
}

// Builds the name and then the version. The text in /REx is preferred, and /R is read only when
// that is empty. A filter other than the two named here is shown by its own name, without a
// version.
CHxText CSummaryTab::GetVersionText() {
    CHxText t = SigProp_NotAvailable();
    const TarvAtom filter = GetFilterAtom();
    if (filter == kTarvNullAtom) return t;
    const std::string f = SigPropAtomText(filter);
    if (f != "Orvane.Qvkline" && f != "Orvane.QvkMS") {
        t = Plain(f.c_str());
    } else {
        t = GetProducerName();
        CHxText rex = GetProducerREx();
        int32_t r = 0, major = 0, minor = 0;
        std::string tail;
        if (!rex.IsEmpty()) {
            t.Append(" ");
            t.Append(rex.Text());
        } else if (GetProducerRelease(r, major, minor)) {
            const std::string paren = "(" + std::to_string(r) + ")";
            // For 6 and 7 the listed minor values become a third number, and others show the whole
            // of /R: 458754 gives " 7.0.2", 458755 gives " 7.(458755)" and 458752 gives " 7.0".
            if (major == 6 || major == 7) {
                const bool point = major == 6 ? (minor >= 1 && minor <= 3)
                                              : (minor == 1 || minor == 2 || minor == 5);
                tail = " " + std::to_string(major) + "." +
                       (minor == 0 ? "0" : point ? "0." + std::to_string(minor) : paren);
            } else {
                // Other majors have no third number: 524288 gives " 8.0" and 524289 gives "
                // 8(524289)".
                tail = " " + std::to_string(major) + (minor == 0 ? ".0" : paren);
            }
            t.Append(tail.c_str());
        }
    }
    // Applies to both branches above, but not to a signature without a filter, which has returned
    // already.
    if (IsPreRelease()) t.Append(" beta");
    return t;
}

void CSummaryTab::OnShowCertificate() {
    if (!dialog_->session) return;
    SigPropShowSessionChain(*dialog_->session, 1, dialog_->certification ? 98 : 96);
}
