// The long-term-validation property provider: the signed revocation-information archival
// attribute.  At signing it archives the CRLs and OCSP responses gathered while validating the
// signer's chains (its graph's evidence lists and those of its sub-graphs) within a size
// budget; at verification it hands the archived values back to the revocation checkers
// through the signer graph's evidence lists.
#pragma once
#include <HxPKI/SPI.h>

#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/CRLs/RevInfoArchive.h>
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/PImpl.h>

#include <cstdint>
#include <vector>

namespace HxCrypt {

class LTVPropImpl : public HxUtil::CBase {
public:
    LTVPropImpl();
    COID attrType;
    std::vector<COID> attrOIDs; // always empty
};

class LTVProp : public HxUtil::CBase, public HxPKI::IAuthPropProvider {
public:
    static constexpr const char* kID = "Orvane_LTVProvider";
    // The DER headers of the attribute and archive, reserved beside the budget.
    static constexpr uint32_t kOverhead = 64;

    // Registers itself.
    LTVProp();
    ~LTVProp() override;

    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return kID; }
    void Register() override;

    COID GetAttrType() const override { return impl_->attrType; }
    HxUtil::CIterator<const COID> AttrOIDsBegin() const override;
    HxUtil::CIterator<const COID> AttrOIDsEnd() const override;
    // "IsEnabled" resolved for the signer.
    bool IsEnabled(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                   HxPKI::ICertGraph* graph) override;
    // The evidence's size plus the headers, never more than the budget plus the headers.
    uint32_t GetMaxSize(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                        HxPKI::ICertGraph* graph) override;
    // CreateArchive.
    HxUtil::CMemBlob CreateAttribute(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                     HxPKI::ICertGraph* graph) override;
    // ReadArchive.
    void CheckAttribute(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                        HxPKI::ICertGraph* graph, HxPKI::ICertSource* source,
                        const HxUtil::IConstMem& value, HxPKI::IPropAttributes& result) override;

    // The bytes of the graph's "CRL" and "OCSP" evidence.
    static uint32_t RevInfoSize(HxPKI::ICertGraph& graph);
    // Moves the graph's CRLs, then its OCSP responses, into the archive, each while it fits
    // what is left of the budget (which it then uses up); values that do not fit are passed.
    static void AddRevInfo(HxPKI::ICertGraph& graph, uint32_t& remaining, LTV& archive);
    // The attribute value: a SET around the archive of the graph and its sub-graphs, sharing
    // one budget ("MaxRevInfoArchiveSize" units of 1024 bytes); an empty archive without a graph.
    HxUtil::CMemBlob CreateArchive(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                   HxPKI::ICertGraph* graph);
    // With "UseArchivedRevInfo" 1 or 2, appends the archived CRLs and OCSP responses, in the
    // archive's order, to the graph's evidence lists (an empty value adds nothing); "Status" 0
    // in any case.
    void ReadArchive(HxPKI::Context& context, HxPKI::IPrefContext& prefs, HxPKI::ICertGraph* graph,
                     const HxUtil::IConstMem& value, HxPKI::IPropAttributes& result);

private:
    HxUtil::PImpl<LTVPropImpl> impl_;
};

} // namespace HxCrypt
