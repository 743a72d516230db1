// The certificate policy handler "Orvane.RizOre": its description of a policy (the security
// data's parts and algorithms, the recipients' addresses) and its last error.
#include "HandlerProcs.h"

#include "PolicyCabs.h"

#include "RizOre/CSecurityData.h"

#include <HxUtil/Exception.h>

#include <algorithm>

namespace secpolicy {
namespace {

constexpr const char* kModule = "PKIHandler";

int32_t RaisedVersion(int32_t version, int32_t algorithm) {
    if (algorithm == kAlgorithmRC4) return version;
    return std::max(version, algorithm == kAlgorithmAES128 ? 7 : 9);
}

int32_t DescribeForShowing(const CHxCab& policy, CHxCab& out) {
    CopyEntries(policy, out);
    try {
        int32_t version = 6;
        CHxCab data = CHxCab::Borrow(SubCab(out, "SP_HandlerData"));
        if (!data.IsEmpty() && data.NumKeys() > 0) {
            CSecurityData sd(data);
            const TarvAtom embedded = Atom("DefEmbeddedFile");
            if (!sd.defaultFilter) {
                if (sd.filters.count(embedded))
                    out.PutString("SP_EncryptedParts", "IDS_EncryptedComponents_Attach");
            } else {
                out.PutString("SP_EncryptedParts", sd.defaultFilter->encryptMetadata
                                                       ? "IDS_EncryptedComponents_All"
                                                       : "IDS_EncryptedComponents_Metadata");
                version = RaisedVersion(version, sd.defaultFilter->algorithm);
            }
            for (auto& [name, filter] : sd.filters)
                version = RaisedVersion(version, filter.algorithm);
            CHxCab written;
            written.EnsureCab();
            sd.WriteBatchParams(written);
            data.Release(); // replaced below
            out.PutCab("SP_HandlerData", written.Handover());
        }
        out.PutInt("SP_MinTarvixVersion", version);
        return 0;
    } catch (...) {
        return 1;
    }
}

int32_t ListRecipients(const CHxCab& policy, CHxCab& out) {
    try {
        CHxCab data = CHxCab::Borrow(SubCab(policy, "SP_HandlerData"));
        if (data.IsEmpty() || data.NumKeys() == 0) return 1;
        CSecurityData sd(data);
        RecipientList* list = nullptr;
        if (sd.defaultFilter) {
            list = &sd.defaultFilter->recipients;
        } else {
            auto it = sd.filters.find(Atom("DefEmbeddedFile"));
            if (it != sd.filters.end()) list = &it->second.recipients;
        }
        if (!list) return 0;
        for (size_t k = 0; k < list->size(); ++k) {
            RecipientList::IRecipient& r = list->at(k);
            if (!r.HasEmail()) continue;
            HxUtil::CText email = r.GetEmail();
            CHxText text(email.GetText());
            out.PutText(std::to_string(out.NumKeys()).c_str(), text.Text());
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

} // namespace

extern "C" int32_t PKIHandler_DescribePolicy(void*, TarvCab policyCab, int32_t operation,
                                             TarvCab outCab) {
    if (!policyCab || !outCab || operation < 0 || operation > 3) return 1;
    CHxCab policy = CHxCab::Borrow(policyCab), out = CHxCab::Borrow(outCab);
    if (operation == kSPRecipients) return ListRecipients(policy, out);
    try {
        return DescribeForShowing(policy, out);
    } catch (const HxUtil::CErr&) {
        throw HxUtil::CErr(kModule, __LINE__);
    }
}

} // namespace secpolicy
