// libFuzzer target of the object layer: open the input as a document, walk and decode every
// object, list the pages, save it whole and open the result again.  Any failure other than the
// layer's own error is a finding.
#include "../Document.h"
#include "../Filters.h"
#include "../Pages.h"
#include "../Writer.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarv::pdf;
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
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
    } catch (const Error&) {
    }
    return 0;
}
