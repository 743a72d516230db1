// A policy's modification date as the manager shows it: the date in the viewer's display
// style on one line, or "not available".
#include "PolicyStudio.h"
#include "WizardItems.h"

#include "HandlerProcs.h"
#include "PolicyCabs.h"
#include "SecPolicyText.h"

#include "StringTable.h"

#include "Jq_TimeDate.h"
#include "Jq_TimeImpl.h"

namespace secpolicy {

void SecPolicy_ModifiedDateText(CHxText& out, const CHxCab& policy) {
    out = CHxText(wizard::Ids("IDS_SECPOLICY_NOT_AVAILABLE"));
    const std::string when = Utf8Of(TextOf(policy, "SP_ModifiedDate"));
    if (when.empty()) return;
    try {
        CHxDate date;
        date.Parse(when.c_str(), TarvHxDate::kFormGeneral);
        HxUtil::CMemBlob shown;
        Jq_TimeFormat(&date, shown, kJq_DisplayDate);
        std::string text(reinterpret_cast<const char*>(shown.Data()), shown.Size());
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        SecPolicy_FlattenLineBreaks(text);
        out = TextOfUtf8(text);
    } catch (const HxUtil::CErr&) {
        // A date that does not parse shows as not available.
    }
}

} // namespace secpolicy
