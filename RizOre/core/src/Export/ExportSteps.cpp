#include "RizOre/Export/ExportSteps.h"

#include "Errors.h"
#include "ExportCabinets.h"
#include "PacketID.h"
#include "SafeFileName.h"
#include "StringTable.h"

#include "HxCrypt/CMS/CMSSignedData.h"
#include "HxCrypt/Certificates/CertParty.h"
#include "HxCrypt/CMS/ContentInfo.h"
#include "HxCrypt/Algorithms/Random.h"
#include "HxUtil/ConstMem.h"
#include "HxUtil/Encoding.h"
#include "Jq_MemImpl.h"
#include "Jq_TimeDate.h"

#include <TarvDateHFT.h>

#include <string>
#include <vector>

namespace {

using exportcab::Sub;

const char* const kSource = "ExportSteps";
constexpr int32_t kMaxFileNameBytes = 28;

[[noreturn]] void Fail(const char* id, int line) {
    throw general_error(static_cast<uint32_t>(StringTableNumber(id)), kSource, line);
}

TarvCab Data(const CertExportRequest& r) {
    return r.data;
}

bool HasFirst(const CertExportRequest& r, const char* key) {
    CHxCab data = CHxCab::Borrow(Data(r));
    if (data.IsEmpty() || data.GetType(key) != kTarvCabCab) return false;
    CHxCab list = CHxCab::Borrow(Sub(data, key));
    return list.HasKey("0");
}

std::vector<HxUtil::CMemBlob> Certs(const CHxCab& contact) {
    std::vector<HxUtil::CMemBlob> out;
    if (contact.GetType("Certs") != kTarvCabCab) return out;
    CHxCab certs = CHxCab::Borrow(Sub(contact, "Certs"));
    for (int32_t i = 0; certs.HasKey(i); ++i)
        out.push_back(certs.GetBinary(i));
    return out;
}

std::vector<HxUtil::CMemBlob> BundleCerts(const CHxCab& contact) {
    std::vector<HxUtil::CMemBlob> out;
    HxCrypt::CMSSignedData sd = HxCrypt::CMSSignedData::fromContentInfo(contact.GetBinary("CMS"));
    for (auto it = sd.getCertificatesBegin(); !(it == sd.getCertificatesEnd()); ++it)
        out.push_back(*it);
    return out;
}

template <class Body> auto WithContact(const CertExportRequest& r, int32_t index, Body&& body) {
    CHxCab data = CHxCab::Borrow(Data(r));
    CHxCab contacts = CHxCab::Borrow(Sub(data, "Contacts"));
    CHxCab contact = CHxCab::Borrow(Sub(contacts, index));
    return body(contact);
}

} // namespace

void MakeCertExportID(CertExportRequest& request) {
    request.identifier = MakePacketID("certExport");
}

void CheckExportData(const CertExportRequest& request) {
    if (request.dataKind == 2 && !HasFirst(request, "Contacts")) Fail("IDS_ErrParameter", __LINE__);
    if (request.dataKind == 3 && !HasFirst(request, "DirSettings"))
        Fail("IDS_ErrParameter", __LINE__);
}

bool HasContactCertificates(const CertExportRequest& request) {
    return WithContact(request, 0, [](const CHxCab& c) {
        return !c.IsEmpty() && (c.HasKey("Certs") || c.HasKey("CMS"));
    });
}

CHxText MakeExportFileName(const CHxText& base, const CHxText& name) {
    int32_t n = 0;
    const char* bytes = name.IsEmpty() ? nullptr : name.GetBytesRef(&n, TextEncoding::Viewer8Bit);
    std::string safe = MakeSafeFileName(std::string_view(bytes ? bytes : "", bytes ? n : 0));
    CHxText result(base);
    if (base.ByteLength(TextEncoding::Viewer8Bit) + static_cast<int32_t>(safe.size()) <
        kMaxFileNameBytes)
        result.Append(
            CHxText(safe.data(), static_cast<int32_t>(safe.size()), TextEncoding::Viewer8Bit)
                .Text());
    return result;
}

int32_t CountExportContacts(const CertExportRequest& request) {
    CHxCab data = CHxCab::Borrow(Data(request));
    if (data.IsEmpty() || data.GetType("Contacts") != kTarvCabCab) return 0;
    CHxCab contacts = CHxCab::Borrow(Sub(data, "Contacts"));
    return contacts.NumKeys();
}

int32_t CountExportCertificates(const CertExportRequest& request) {
    int32_t total = 0;
    for (int32_t i = 0, n = CountExportContacts(request); i < n; ++i)
        total += WithContact(request, i, [](const CHxCab& c) -> int32_t {
            if (c.IsEmpty()) return 0;
            if (c.HasKey("CMS")) return static_cast<int32_t>(BundleCerts(c).size());
            return static_cast<int32_t>(Certs(c).size());
        });
    return total;
}

void GetExportContactName(const CertExportRequest& request, int32_t index, CHxText& out) {
    WithContact(request, index, [&](const CHxCab& c) {
        if (c.IsEmpty()) return 0;
        std::vector<HxUtil::CMemBlob> certs = c.HasKey("CMS") ? BundleCerts(c) : Certs(c);
        if (certs.empty()) return 0;
        out = CHxText(HxCrypt::getPartyCN(HxCrypt::CCert(certs.front()), true).GetText());
        return 0;
    });
}

void GetExportContactCertBundle(const CertExportRequest& request, int32_t index,
                                HxUtil::CMemBlob& out) {
    out = HxUtil::CMemBlob();
    WithContact(request, index, [&](const CHxCab& c) {
        if (c.IsEmpty()) return 0;
        if (c.HasKey("CMS")) {
            out = c.GetBinary("CMS");
            return 0;
        }
        if (!c.HasKey("Certs")) return 0;
        std::vector<HxUtil::CMemBlob> certs = Certs(c);
        if (certs.empty()) Fail("IDS_ErrInvalidImportSource", __LINE__);
        HxCrypt::CMSSignedData bundle;
        for (auto it = certs.rbegin(); it != certs.rend(); ++it) // each goes first
            bundle.addCertificate(HxCrypt::CCert(*it));
        out = HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(bundle));
        return 0;
    });
}
