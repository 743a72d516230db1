// Object identifiers as text values.
#include <HxCrypt/BER/Tag.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Text.h>

#include <string_view>

namespace HxCrypt {

COID::COID(const HxUtil::IConstText& dotted) : encoded_(encodeDotted(dotted)) {}

HxUtil::CText COID::toText() const {
    return HxUtil::CText(toDotted().c_str());
}

HxUtil::CMemBlob COID::encodeDotted(const HxUtil::IConstText& dotted) {
    try {
        const HxUtil::CMemBlob bytes = HxUtil::ToBytes(dotted, BER::kTagPrintableString);
        return encodeDotted(
            std::string_view(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()));
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == 0x10000014u) throw;
        return HxUtil::CMemBlob();
    }
}

} // namespace HxCrypt
