#include "TempResource.h"

#include "CHxCab.h"
#include "HostAccess.h"
#include "RtkUtils.h"
#include "ToolkitSuites.h"

#include "HxUtil/Exception.h"

#include <TarvDialogResources.h>
#include <TarvDialogRtk.h>
#include <TarvResourceHFT.h>

#include <vector>

namespace R = TarvCustomResourceSuite;

namespace {

constexpr const char* kSource = "CRtkTempResource";
constexpr uint32_t kCustomVersion = 3;
constexpr uint32_t kFilterVersion = 2;
constexpr int32_t kResourceVersion = 1;
int32_t sLastID = 200000;

bool IsIdentifier(const char* key) {
    if (!key || !*key || (*key >= '0' && *key <= '9')) return false;
    for (const char* p = key; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '$';
        if (!ok) return false;
    }
    return true;
}

// A quoted value runs to the first "';" in the host's reader; a quote or a line break could end
// it early and let the rest be read as layout text, so such a value is refused.
bool CanQuote(const char* s) {
    for (const char* p = s; *p; ++p)
        if (*p == '\'' || *p == '"' || *p == '\r' || *p == '\n') return false;
    return true;
}

int32_t NoInit(TarvRtkDialog) {
    return 0;
}

TarvRtkDialog CreateFrom(std::unique_ptr<CRtkTempResource> res) {
    EnsureToolkitSuites();
    TarvSuite conv = GetRtkNukConversionSuite();
    if (!conv) return nullptr;
    return SuiteEntry<TarvRtkConversionSuite::CreateDialogProc>(
        conv, TarvRtkConversionSuite::kCreateDialog)(
        DialogPluginRef(), CRtkTempResource::TypeName(), res->ID(), 2, &NoInit, nullptr, 0, 0);
}

} // namespace

const char* CRtkTempResource::TypeName() {
    return kTarvExpressViewResource;
}

int32_t CRtkTempResource::NextID() {
    return ++sLastID;
}

std::string CRtkTempResource::ParameterPrefix(TarvCab params) {
    std::string out;
    if (!params) return out;
    CHxCab cab = CHxCab::Borrow(params);
    int32_t n = cab.NumKeys();
    for (int32_t i = 0; i < n; ++i) {
        int16_t type = 0;
        const char* key = cab.GetKeyAt(i, &type);
        if (!IsIdentifier(key)) throw HxUtil::CErr(kSource, __LINE__);
        switch (type) {
        case kTarvCabBool:
            out += std::string(key) + "=" + (cab.GetBool(key, false) ? "true" : "false") + ";";
            break;
        case kTarvCabInt:
            out += std::string(key) + "=" + std::to_string(cab.GetInt(key, 0)) + ";";
            break;
        case kTarvCabString: {
            const char* s = cab.GetString(key);
            if (!s) s = "";
            if (!CanQuote(s)) throw HxUtil::CErr(kSource, __LINE__);
            out += std::string(key) + "='" + s + "';";
            break;
        }
        default:
            throw HxUtil::CErr(kSource, __LINE__);
        }
    }
    return out;
}

std::unique_ptr<CRtkTempResource> CRtkTempResource::Create(const char* text, int32_t id,
                                                           TarvCab params) {
    std::unique_ptr<CRtkTempResource> r(new CRtkTempResource);
    if (id == -1) id = NextID();
    r->id_ = id;
    if (!text) return r;
    r->text_ = ParameterPrefix(params) + text;
    r->suite_ = AcquireHostSuite(TarvSuiteName::kRtkCustomResource, kCustomVersion);
    if (r->suite_)
        SuiteEntry<R::AddProc>(r->suite_, R::kAdd)(TypeName(), kResourceVersion, DialogPluginRef(),
                                                   id, r->text_.data(),
                                                   static_cast<int32_t>(r->text_.size()));
    return r;
}

CRtkTempResource::~CRtkTempResource() {
    if (!suite_) return;
    SuiteEntry<R::RemoveProc>(suite_, R::kRemove)(TypeName(), kResourceVersion, DialogPluginRef(),
                                                  id_);
    ReleaseHostSuite(TarvSuiteName::kRtkCustomResource, kCustomVersion);
}

std::unique_ptr<CRtkTempResource> CRtkTempResource::CreateFromDialogResource(int32_t id,
                                                                             TarvCab params) {
    std::string text;
    if (TarvSuite s = AcquireHostSuite(TarvSuiteName::kRtkCustomResource, kCustomVersion)) {
        TarvResource res =
            SuiteEntry<R::LoadProc>(s, R::kLoad)(DialogPluginRef(), kTarvRtkDialogResource, id, 0);
        TarvResourceTarget target{kTarvExpressViewResource, kResourceVersion, {0, 0, 0}};
        TarvResourceConverter conv = res ? SuiteEntry<R::FindConverterProc>(s, R::kFindConverter)(
                                               kTarvRtkDialogResource, &target)
                                         : nullptr;
        TarvDataStream stream =
            conv ? SuiteEntry<R::ConvertProc>(s, R::kConvert)(conv, res, id, 0) : nullptr;
        if (stream) {
            if (TarvSuite f = AcquireHostSuite(TarvSuiteName::kHxDataFilter, kFilterVersion)) {
                namespace F = TarvDataFilterSuite;
                int32_t end = SuiteEntry<F::SeekProc>(f, F::kSeek)(stream, -1);
                if (end > 0) {
                    std::vector<char> buf(static_cast<size_t>(end) + 3, '\0');
                    SuiteEntry<F::SeekProc>(f, F::kSeek)(stream, 0);
                    SuiteEntry<F::ReadProc>(f, F::kRead)(stream, buf.data(), end + 1);
                    text = buf.data();
                }
                ReleaseHostSuite(TarvSuiteName::kHxDataFilter, kFilterVersion);
            }
            SuiteEntry<R::CloseStreamProc>(s, R::kCloseStream)(stream);
        }
        ReleaseHostSuite(TarvSuiteName::kRtkCustomResource, kCustomVersion);
    }
    return Create(text.c_str(), id, params);
}

TarvRtkDialog CRtkTempResource::CreateDialogFromText(const char* text, TarvCab params) {
    return CreateFrom(Create(text, -1, params));
}

TarvRtkDialog CRtkTempResource::CreateDialogFromDialogResource(int32_t id, TarvCab params) {
    return CreateFrom(CreateFromDialogResource(id, params));
}
