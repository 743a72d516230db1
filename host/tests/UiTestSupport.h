// Test support for the dialog manager: the suites acquired as the plug-in acquires them (through
// "TarvViewQuenbry" entry 1), calls by entry number, and a fresh host with a scripted user.
#pragma once
#include "core/Host.h"
#include "ui/script/ScriptedUser.h"
#include "ui/suites/Suites.h"

#include <TarvCoreHFT.h>
#include <TarvDialogNuk.h>
#include <TarvDialogResources.h>
#include <TarvDialogRtk.h>
#include <TarvResourceHFT.h>
#include <TarvUiAlert.h>
#include <TarvUiViewer.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Rectangles compare and print in the tests.
inline bool operator==(const TarvRtkRect& a, const TarvRtkRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
inline std::ostream& operator<<(std::ostream& o, const TarvRtkRect& r) {
    return o << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
}

namespace uitest {

using namespace tarv::host;

inline std::string TestData(const std::string& name) {
    return (std::filesystem::path(TARV_SOURCE_ROOT) / "host/tests/testdata/ui" / name).string();
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::u16string U(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}
inline const uint16_t* Units(const std::u16string& s) {
    return reinterpret_cast<const uint16_t*>(s.c_str());
}

template <class F> F SuiteEntry(TarvSuite s, unsigned n) {
    return reinterpret_cast<F>(s[n]);
}

// The suites, acquired through the basic suite.
struct Suites {
    TarvSuite dialog = nullptr, item = nullptr, list = nullptr, entry = nullptr, notifier = nullptr,
              tracker = nullptr, drawer = nullptr, image = nullptr, conversion = nullptr,
              nukItem = nullptr, visual = nullptr, event = nullptr, pane = nullptr, tab = nullptr,
              tabGroup = nullptr, window = nullptr, picture = nullptr, checkBox = nullptr,
              custom = nullptr, filter = nullptr, hier = nullptr, listEntry = nullptr,
              listView = nullptr;
    TarvPluginRef ref = nullptr;

    static TarvSuite Basic() {
        TarvHFT q = Host::Get().Find("TarvViewQuenbry")->Hft();
        return TarvEntry<TarvUiQuenbry::GetBasicSuiteProc>(q, TarvUiQuenbry::kGetBasicSuite)();
    }
    static TarvSuite Get(const char* name, uint32_t version) {
        TarvSuite s = nullptr;
        SuiteEntry<TarvBasicSuite::AcquireProc>(Basic(), TarvBasicSuite::kAcquire)(name, version,
                                                                                   &s);
        return s;
    }
    static Suites Acquire() {
        Suites s;
        s.dialog = Get("Rtk Dialog Suite", 9);
        s.item = Get("Rtk Item Suite", 9);
        s.list = Get("Rtk List Suite", 4);
        s.entry = Get("Rtk Entry Suite", 6);
        s.notifier = Get("Rtk Notifier Suite", 2);
        s.tracker = Get("Rtk Tracker Suite", 1);
        s.drawer = Get("Rtk Drawer Suite", 5);
        s.image = Get("Rtk Image Suite", 2);
        s.conversion = Get("Rtk Nuk Conversion Suite", 2);
        s.nukItem = Get("Nuk Item Suite", 3);
        s.visual = Get("Nuk VisualObject Suite", 1);
        s.event = Get("Nuk Event Suite", 2);
        s.pane = Get("Nuk Pane Suite", 2);
        s.tab = Get("Nuk Tab Suite", 2);
        s.tabGroup = Get("Nuk TabGroup Suite", 2);
        s.window = Get("Nuk Window Suite", 3);
        s.picture = Get("Nuk PictureStatic Suite", 2);
        s.checkBox = Get("Nuk CheckBox Suite", 3);
        s.custom = Get("Rtk Custom Resource Suite", 3);
        s.filter = Get("Hx Data Filter Suite", 2);
        s.hier = Get("Rtk Hierarchy List Suite", 5);
        s.listEntry = Get("Rtk List Entry Suite", 4);
        s.listView = Get("Nuk Multi Column List View Suite", 3);
        TarvHFT q = Host::Get().Find("TarvViewQuenbry")->Hft();
        s.ref = TarvEntry<TarvPluginRef (*)(void)>(q, TarvViewRes::kGetPluginRef)();
        return s;
    }

    // Registers a layout text as a temporary resource.
    void AddText(int32_t id, const std::string& text) const {
        SuiteEntry<TarvCustomResourceSuite::AddProc>(custom, TarvCustomResourceSuite::kAdd)(
            kTarvExpressViewResource, 1, ref, id, text.data(), static_cast<int32_t>(text.size()));
    }
    int32_t Run(int32_t id, TarvRtkDialogInitProc init, void* data, bool converted = false) const {
        if (converted)
            return SuiteEntry<TarvRtkConversionSuite::RunModalProc>(
                conversion, TarvRtkConversionSuite::kRunModal)(ref, kTarvExpressViewResource, id, 0,
                                                               init, data, 0, 0);
        return SuiteEntry<TarvRtkDialogSuite::RunModalProc>(dialog, TarvRtkDialogSuite::kRunModal)(
            ref, kTarvExpressViewResource, id, 0, init, data, 0);
    }
    TarvRtkDialog Create(int32_t id, TarvRtkDialogInitProc init = nullptr) const {
        return SuiteEntry<TarvRtkConversionSuite::CreateDialogProc>(
            conversion, TarvRtkConversionSuite::kCreateDialog)(ref, kTarvExpressViewResource, id, 2,
                                                               init, nullptr, 0, 0);
    }
    void Destroy(TarvRtkDialog d) const {
        SuiteEntry<TarvRtkDialogSuite::DestroyProc>(dialog, TarvRtkDialogSuite::kDestroy)(d);
    }
    TarvRtkItem ItemById(TarvRtkDialog d, int32_t id) const {
        return SuiteEntry<TarvRtkDialogSuite::GetItemProc>(dialog,
                                                           TarvRtkDialogSuite::kGetItem)(d, id);
    }
    TarvRtkRect Bounds(TarvRtkItem i) const {
        TarvRtkRect r{};
        SuiteEntry<TarvRtkItemSuite::GetBoundsProc>(item, TarvRtkItemSuite::kGetBounds)(i, &r);
        return r;
    }
    TarvRtkRect DialogBounds(TarvRtkDialog d) const {
        TarvRtkRect r{};
        SuiteEntry<TarvRtkDialogSuite::GetBoundsProc>(dialog, TarvRtkDialogSuite::kGetBounds)(d,
                                                                                              &r);
        return r;
    }
    std::u16string Text(TarvRtkItem i) const {
        int32_t n = SuiteEntry<TarvRtkItemSuite::GetTextLengthProc>(
            item, TarvRtkItemSuite::kGetTextLength)(i);
        std::vector<uint16_t> buf(static_cast<size_t>(n) + 2, 0xFFFF);
        SuiteEntry<TarvRtkItemSuite::GetTextProc>(item, TarvRtkItemSuite::kGetText)(i, buf.data(),
                                                                                    n + 2);
        return std::u16string(buf.begin(), buf.begin() + n);
    }
    void SetText(TarvRtkItem i, const std::string& text) const {
        std::u16string u = U(text);
        SuiteEntry<TarvRtkItemSuite::SetTextProc>(item, TarvRtkItemSuite::kSetText)(i, Units(u));
    }
    TarvNukItem Nuk(TarvRtkItem i) const {
        return reinterpret_cast<TarvNukItem>(SuiteEntry<TarvRtkConversionSuite::NukItemOfProc>(
            conversion, TarvRtkConversionSuite::kNukItemOf)(i));
    }
    TarvNukVisualObject Visual(TarvNukItem n) const {
        TarvNukVisualObject vo = nullptr;
        SuiteEntry<TarvNukItemSuite::GetVisualObjectProc>(
            nukItem, TarvNukItemSuite::kGetVisualObject)(n, &vo);
        return vo;
    }
    TarvNukRegistration AddHandler(TarvNukItem n, int32_t kind, TarvNukEventProc proc,
                                   void* data) const {
        TarvNukRegistration reg = 0;
        SuiteEntry<TarvNukItemSuite::AddHandlerProc>(nukItem, TarvNukItemSuite::kAddHandler)(
            n, kind, proc, data, &reg);
        return reg;
    }
};

// A fresh host whose user follows `script`.
inline Suites Boot(ui::Script script = {}) {
    Host::Reset();
    ui::FailureHandler() = nullptr;
    ui::SetScript(std::move(script));
    return Suites::Acquire();
}

// An off-screen image of 640 by 480, its port, and a drawer in font 1 over the whole port.
struct ImageCanvas {
    TarvRtkImage image = nullptr;
    TarvRtkPort port = nullptr;
    TarvRtkDrawer drawer = nullptr;
};
inline ImageCanvas MakeImageCanvas(const Suites& s) {
    namespace D = TarvRtkDrawerSuite;
    ImageCanvas c;
    c.image = SuiteEntry<TarvRtkImageSuite::CreateProc>(s.image, TarvRtkImageSuite::kCreate)(
        640, 480, 0);
    TarvRtkDrawer own = SuiteEntry<TarvRtkImageSuite::GetDrawerProc>(
        s.image, TarvRtkImageSuite::kGetDrawer)(c.image);
    c.port = SuiteEntry<D::GetPortProc>(s.drawer, D::kGetPort)(own);
    const TarvRtkRect all{0, 0, 480, 640};
    c.drawer = SuiteEntry<D::CreateProc>(s.drawer, D::kCreate)(c.port, &all, 1);
    return c;
}

// Host exception frame for calls that are expected to raise: answers the code raised, 0 when
// nothing was raised.
template <class F> uint32_t RaisedBy(F&& f) {
    TarvHFT core = Host::Get().Find("Core")->Hft();
    TarvEntry<TarvCore::PushExceptionFrameProc>(core, TarvCore::kPushExceptionFrame)(nullptr,
                                                                                     nullptr);
    uint32_t code = 0;
    try {
        f();
    } catch (const HostRaise& r) {
        code = r.code;
    }
    TarvEntry<TarvCore::PopExceptionFrameProc>(core, TarvCore::kPopExceptionFrame)();
    return code;
}

} // namespace uitest
