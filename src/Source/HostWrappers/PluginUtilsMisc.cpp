#include "PluginUtilsMisc.h"

#include "CQelDoc.h"
#include "HostFrame.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Encoding.h>

#include <cstdio>
#include <initializer_list>

namespace {

// The editing requests, in the order they are asked: (object kind, operation).
const int32_t kEditRequests[][2] = {
    {2, 2},  {2, 3}, {2, 4}, {2, 13}, {2, 14}, {2, 16}, {2, 17}, {2, 18}, {1, 9},  {1, 4},
    {1, 20}, {3, 2}, {3, 3}, {3, 4},  {3, 20}, {4, 2},  {4, 3},  {4, 4},  {5, 2},  {5, 3},
    {5, 4},  {6, 2}, {6, 3}, {6, 4},  {6, 20}, {7, 2},  {7, 3},  {7, 4},  {7, 12}, {7, 20},
    {7, 25}, {8, 2}, {8, 3}, {8, 4},  {8, 12}, {9, 2},  {9, 3},  {9, 4},  {9, 20},
};
static_assert(sizeof kEditRequests / sizeof kEditRequests[0] == 39);

// Object-layer types (Qel entry 2).
constexpr int32_t kQelDictionary = 6, kQelStream = 8;

void MarkDestroyed(CQelObj dict) {
    dict.DictPut(QelAtom("DestroyFlag"), CQelDoc(dict).NewBoolean(true, false));
}

} // namespace

HxUtil::CMemBlob CollectSystemRandomSeed(const char* device) {
    HxUtil::CMemBlob seed(0u, 64u);
    FILE* f = std::fopen(device, "r");
    if (!f) return seed;
    for (int i = 0; i < 50; ++i) {
        int c = std::fgetc(f);
        if (c == EOF) break;
        seed.Append(static_cast<unsigned char>(c));
    }
    std::fclose(f);
    return seed;
}

bool IsDocumentEditable(TarvPDDoc doc) {
    auto request = HostEntry<TarvPDModel::PermRequestProc>(gPDModelHFT, TarvPDModel::kPermRequest);
    for (auto& r : kEditRequests)
        if (request(doc, r[0], r[1], nullptr) == 0) return true;
    return false;
}

void MakeFileNameSafe(CHxText& name) {
    CHxText nothing, underscore;
    underscore.SetString("_", TextEncoding::PDFText);
    name.ReplaceToken(" ", nothing);
    for (const char* token : {".", "/", "\\", ":"})
        name.ReplaceToken(token, underscore);
}

bool IsNetworkAvailable() {
    if (!gInetAxesHFT.hft) return false;
    using Query = int32_t (*)(void);
    return WithHostFrame(
        [] {
            return HostEntry<Query>(gInetAxesHFT, 2)() == 0 &&
                   HostEntry<Query>(gInetAxesHFT, 33)() == 1;
        },
        [](uint32_t) { return false; });
}

void CertificateIdLabel(CHxText& out, const HxCrypt::CCert& cert) {
    HxUtil::CText cn =
        cert.getIssuer().getAttributeText(HxCrypt::COID(HxCrypt::OIDRow::kCommonName));
    out = cn.GetText();
    out.EnsureText();
    out.Append(" - ");
    HxUtil::CMemBlob hex = HxUtil::EncodeHex(cert.getSerialNumber(), 2);
    out.Append(reinterpret_cast<const char*>(hex.Data()));
}

void DestroyWithMarker(CQelObj object) {
    int32_t type = object.GetType();
    if (type == kQelDictionary) {
        MarkDestroyed(object);
    } else if (type == kQelStream) {
        CQelObj dict = object.StreamDict();
        MarkDestroyed(dict);
        CQelObj length = dict.DictGet(QelAtom("Length"));
        if (length.IsIndirect()) length.Destroy();
    }
    object.Destroy();
}

extern "C" void DoNothing(void*) {}
