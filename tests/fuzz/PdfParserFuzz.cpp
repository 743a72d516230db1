// Fuzz target of the object layer: open the input as a document, walk and decode every
// object, list the pages, save it whole and open the result again, save it incrementally,
// insert and delete a page; then convert the trailer (everything reachable from it) and the
// first objects by number into cabinets as the plug-in does (CCabQel::QelToCab).  Any
// failure other than the layer's or the wrappers' own errors is a finding.
#include "CCabQel.h"
#include "CHxCab.h"
#include "CQelObj.h"
#include "TestHost.h"

#include "HxUtil/Exception.h"
#include "pdf/model/Document.h"
#include "pdf/model/Filters.h"
#include "pdf/model/Pages.h"
#include "pdf/entries/QelHandles.h"
#include "pdf/model/Writer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace tarv::pdf;

void WalkAndSave(const std::shared_ptr<const std::string>& bytes) {
    try {
        auto doc = Document::Open(bytes);
        for (uint32_t num : doc->ObjectNumbers()) {
            try {
                const Object& o = doc->Get(num);
                if (o.kind == Kind::Stream && CanDecode(*o.node->dict))
                    doc->StreamData(o, num, 1 << 24);
            } catch (const Error&) {
            }
        }
        ListPages(*doc);
        StringSink full;
        SaveOptions opt;
        opt.full = true;
        Save(*doc, full, opt);
        Document::Open(std::make_shared<const std::string>(full.out));
        StringSink inc;
        Save(*doc, inc, SaveOptions{});
        InsertPage(*doc, -1, 0, 0, 612, 792);
        DeletePages(*doc, 0, 0);
        Save(*doc, inc, SaveOptions{});
    } catch (const Error&) {
    }
}

// One conversion; the cabinet, if any, is released at once.
void Convert(TarvQelObj object, const TarvAtom* byteStringKeys, int16_t allBytes) {
    try {
        CCabQel conv;
        conv.byteStringKeys = byteStringKeys;
        CHxCab cab = CHxCab::Adopt(conv.QelToCab(CQelObj(object), allBytes));
    } catch (const HxUtil::ChainedException&) {
    }
}

void ConvertToCabinets(const std::shared_ptr<const std::string>& bytes) {
    namespace hp = tarv::host::pdf;
    std::unique_ptr<Document> doc;
    try {
        doc = Document::Open(bytes);
    } catch (const Error&) {
        return;
    }
    std::vector<uint32_t> nums = doc->ObjectNumbers();
    TarvQelDoc handle = hp::AddDoc(std::move(doc));
    TarvQelDocRec& rec = hp::DocRec(handle);
    static const TarvAtom keys[] = {QelAtom("CMS"), QelAtom("Certs"), kTarvNullAtom};
    Convert(hp::Encode(&rec, rec.doc->Trailer()), keys, 0);
    Convert(hp::Encode(&rec, rec.doc->Trailer()), nullptr, 1);
    // Each conversion may read up to its value limit: a few objects of their own, besides
    // what the trailer reaches, keep one input's work bounded.
    constexpr size_t kObjects = 16;
    for (size_t k = 0; k < nums.size() && k < kObjects; ++k)
        Convert(hp::EncodeIndirect(rec, nums[k]), keys, 0);
    hp::CloseDoc(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool booted = (tarv::testing::BootHost(), true);
    (void)booted;
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    WalkAndSave(bytes);
    ConvertToCabinets(bytes);
    return 0;
}
