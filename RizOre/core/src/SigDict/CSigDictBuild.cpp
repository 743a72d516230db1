// Build properties: which software made a signature, written with it and checked before it
// is validated.
#include "RizOre/SigDict/CSigDict.h"
#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"
#include "CaughtFailure.h"
#include "SigUtil.h"
#include "ValidationChecks.h"

#include "CCabQel.h"
#include "CUtil.h"
#include "SafeFormat.h"

#include <TarvSigHostHFT.h>
#include <TarvSupportHFT.h>

#include <cstdio>

using namespace sig;

namespace {

const char* const kSource = "CSigDict";
constexpr int32_t kLayerRevision = 0x2001F;
constexpr int32_t kPreReleaseRevision = 0x20016;
const char* const kLayerDate = "May  8 2013 00:00:00";

bool PreRelease(const CQelObj& dict) {
    CQelObj p = Get(dict, "PreRelease");
    return IsType(p, kBool) && p.GetBool();
}

} // namespace

void CSigDict::WriteBuildProperties(const TarvSecurityHandlerRec* handler, void*,
                                    TarvAtom handlerName) {
    SigHandler h(handler);
    CCabQel convert;
    buildData.EnsureCab();
    CQelObj filterDict = convert.CabToQel(buildData, qelDoc, 0, 0);
    if (!IsType(filterDict, kDict)) filterDict = qelDoc.NewDict(4, false);
    filterDict.DictPut(A("Name"), qelDoc.NewName(handlerName, false));
    if (int32_t r = h.Int("version", 0); r > 0)
        filterDict.DictPut(A("R"), qelDoc.NewInteger(r, false));
    CHxText date = h.Text("buildDate");
    if (date.Text() && !date.IsEmpty())
        filterDict.DictPut(A("Date"), qelDoc.NewString(date.Text(), false, false));

    // The host's version: that of its Core table.
    uint32_t hostVersion =
        HX_HOST_CALL(kSource, HostEntry<TarvSupport::HFTGetVersionProc>(
                                  gTarvSupportHFT, TarvSupport::kHFTGetVersion)(gCoreHFT.hft));
    int32_t major = static_cast<int32_t>(hostVersion >> 16);
    uint16_t minor = static_cast<uint16_t>(hostVersion & 0xFFFF);
    char rex[64];
    SafeSnprintf(rex, sizeof rex, "%d.%d.%d", major, minor >> 8, minor & 0xFF);
    CQelObj app = qelDoc.NewDict(5, false);
    app.DictPut(A("R"), qelDoc.NewInteger(major * 65536 + minor, false));
    app.DictPut(A("REx"), qelDoc.NewString(rex, false, false));
    const char* product = nullptr;
    try {
        product = CUtil::GetProductName();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "reading the product name");
    }
    app.DictPut(A("Name"), qelDoc.NewName(A(product && *product ? product : "Tarvix"), false));
    int32_t trusted = gCoreToolHFT.hft
                          ? HX_HOST_CALL(kSource, HostEntry<TarvSigHost::TrustedModeProc>(
                                                      gCoreToolHFT, TarvSigHost::kTrustedMode)())
                          : 0;
    app.DictPut(A("TrustedMode"), qelDoc.NewBoolean(trusted > 0, false));
    CQelObj os = qelDoc.NewArray(1, false);
    os.ArrayPut(0, qelDoc.NewName(A("Mac"), false));
    app.DictPut(A("OS"), os);

    CQelObj layer = qelDoc.NewDict(3, false);
    layer.DictPut(A("R"), qelDoc.NewInteger(kLayerRevision, false));
    layer.DictPut(A("Date"), qelDoc.NewString(kLayerDate, false, false));
    bool noWarn = SigLayerStateExists() && !SigPrefBool("Telvor:EnNonEmbFontLegPDFWarn", false);
    layer.DictPut(A("NonEFontNoWarn"), qelDoc.NewBoolean(noWarn, false));

    CQelObj build = qelDoc.NewDict(3, false);
    build.DictPut(A("Filter"), filterDict);
    build.DictPut(A("App"), app);
    build.DictPut(A("RizOre"), layer);
    sigDict.DictPut(A("Prop_Build"), build);
}

int32_t CSigDict::CheckBuildProperties(const TarvSecurityHandlerRec* handler, void* context) {
    CQelObj build = Get(sigDict, "Prop_Build");
    if (build.IsNull()) {
        if (!Get(sigDict, "PROP_Build").IsNull()) return 3;
        std::string name = AtomString(filter);
        if (name == "Orvane.Qvkline")
            return revision == 0 || revision == 0x10003 || revision > 0x10004 ? 1 : 3;
        if (name == "Entrust.QvkEF")
            return revision == 0 || revision == 0x10002 || revision > 0x10001 ? 1 : 3;
        return 1;
    }
    if (!IsType(build, kDict)) return 3;
    bool preRelease = false;
    EnumDict(build, [&](TarvAtom, const CQelObj& v) {
        if (IsType(v, kDict) && PreRelease(v)) {
            preRelease = true;
            return false;
        }
        return true;
    });
    if (preRelease) return 3;
    CQelObj f = Get(build, "Filter");
    if (IsType(f, kDict)) {
        if (PreRelease(f)) return 3;
        CQelObj name = Get(f, "Name");
        CQelObj r = Get(f, "R");
        if ((IsName(name, "Orvane.Qvkline") || IsName(name, "Orvane.QvkMS")) && IsType(r, kInt) &&
            r.GetInt() <= kPreReleaseRevision)
            return 3;
        if (handler && handler->checkBuild) {
            CCabQel convert;
            TarvCab converted = convert.QelToCab(f, 0);
            if (converted) {
                CHxCab owned = CHxCab::Adopt(converted);
                BuildCheckRequest request{
                    sizeof(BuildCheckRequest), filter, subFilter, version, revision, converted};
                auto check = TarvCallbackProc<TarvHandlerCheckBuildProc>(handler->checkBuild);
                int32_t answer = 1;
                try {
                    answer = HX_HOST_CALL(kSource, check(context, &request));
                } catch (...) {
                    owned.Release();
                    throw;
                }
                owned.Release();
                if (answer != 1) return answer;
            }
        }
    }
    CQelObj layer = Get(build, "RizOre");
    if (IsType(layer, kDict)) {
        CQelObj r = Get(layer, "R");
        if (IsType(r, kInt)) return r.GetInt() <= kPreReleaseRevision ? 3 : 1;
    }
    return 1;
}

void CSigDict::RequireSupportedBuild(const TarvSecurityHandlerRec* handler, void* context) {
    int32_t verdict = CheckBuildProperties(handler, context);
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    if (verdict == 3) {
        if (HostFeatureQuery()) return;
        if (SigLayerStateExists() && SigPrefBool("RizOre:IgnorePreRelease", false)) return;
        ThrowSigGeneral(doc, "IDS_ErrSignVersionOldVersion", nullptr, kSource, __LINE__);
    }
    if (verdict == 2)
        throw revision_error(doc, SigIds("IDS_ErrSignVersionNewVersion"),
                             CHxText("BuildVersion", TextEncoding::Viewer8Bit),
                             SigHandler(handler).Atom("RizOreHandlerName"), 0xFFFFFFFFu, nullptr,
                             0);
}
