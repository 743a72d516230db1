// A stand-in host for the aggregate-value tests, with short forms of the object-layer calls.
#pragma once
#include "CAggValue.h"
#include "CResContext.h"
#include "HostTestViewer.h"
#include "PluginMain.h"
#include "PluginUtilsLockbox.h"
#include "SecretForms.h"
#include "ScopedEnv.h"
#include "TestFiles.h"
#include "TestHost.h"
#include "ToolkitSuites.h"

#include <HostAccess.h>
#include <HostFrame.h>

#include <TarvCabHFT.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace aggtest {

class AggTest : public ::testing::Test {
protected:
    // A fresh host on a profile of its own that knows the plug-in's bundle (its strings and
    // layouts).
    void SetUp() override {
        profile_ = std::make_unique<tarv::testing::TempDir>();
        home_.emplace("TARVIX_HOME", profile_->Path().string());
        std::string here = __FILE__;
        bundle_ = here.substr(0, here.rfind('/')) + "/../../bundle";
        bundleRef_ = TarvCFObject{kTarvCFMagic, 1, bundle_.c_str(), nullptr};
        gPluginBundle = &bundleRef_;
        tarv::testing::BootHost();
        ResetResourceState();
        ResetToolkitSuites(); // the dialog suites come from this host
        tarv::host::os::ResourceManager::Get().SetPluginBundle(bundle_);
    }
    // The lockbox's open store keeps its records in this host's memory: it goes before the
    // host does, as it does at the plug-in's unload.
    void TearDown() override {
        ReleasePasswordLockbox();
        gPluginBundle = nullptr;
        ResetResourceState();
        ResetToolkitSuites();
        home_.reset();
        profile_.reset();
    }
    std::unique_ptr<tarv::testing::TempDir> profile_;
    std::optional<tarv::testing::ScopedEnv> home_;
    std::string bundle_;
    TarvCFObject bundleRef_{};

    template <class F, class... A> static auto Q(unsigned n, A... a) {
        return HX_HOST_CALL("test", HostEntry<F>(gQelHFT, n)(a...));
    }
    template <class F, class... A> static auto Cab(unsigned n, A... a) {
        return HX_HOST_CALL("test", HostEntry<F>(gHxExtraHFT, n)(a...));
    }
    static TarvQelDoc NewQelDoc() { return Q<TarvQel::NewDocProc>(TarvQel::kNewDoc, uint32_t{0}); }
    static void CloseQelDoc(TarvQelDoc d) { Q<TarvQel::CloseDocProc>(TarvQel::kCloseDoc, d); }
    static int32_t Kind(TarvQelObj o) { return Q<TarvQel::GetTypeProc>(TarvQel::kGetType, o); }
    static int32_t IntOf(TarvQelObj o) { return Q<TarvQel::GetIntProc>(TarvQel::kGetInt, o); }
    static int32_t FixedOf(TarvQelObj o) { return Q<TarvQel::GetFixedProc>(TarvQel::kGetFixed, o); }
    static TarvQelDoc DocOf(TarvQelObj o) { return Q<TarvQel::GetDocProc>(TarvQel::kGetDoc, o); }
    static int32_t Length(TarvQelObj a) { return Q<TarvQel::ArrayLengthProc>(TarvQel::kArrayLength, a); }
    static TarvQelObj At(TarvQelObj a, int32_t i) {
        return Q<TarvQel::ArrayGetProc>(TarvQel::kArrayGet, a, i);
    }
    static TarvQelObj Get(TarvQelObj dict, const char* key) {
        return Q<TarvQel::DictGetProc>(TarvQel::kDictGet, dict, HostAtom(key));
    }
    static TarvQelObj NewDict(TarvQelDoc d) {
        return Q<TarvQel::NewDictProc>(TarvQel::kNewDict, d, int16_t{1}, int32_t{2});
    }
    static void Put(TarvQelObj dict, const char* key, TarvQelObj value) {
        Q<TarvQel::DictPutProc>(TarvQel::kDictPut, dict, HostAtom(key), value);
    }
    static TarvQelObj Int(TarvQelDoc d, int32_t v) {
        return Q<TarvQel::NewIntegerProc>(TarvQel::kNewInteger, d, int16_t{0}, v);
    }

    // The characters of a string value (8-bit) or "<kind N>".
    static std::string Text(CAgg::CValue& v) {
        if (v.GetType() != CAgg::kString) return "<kind " + std::to_string(v.GetType()) + ">";
        const miEStr* s = v.AsString();
        return std::string(miEStrGetBuffer(s), static_cast<size_t>(miEStrGetLength(s)));
    }
    static CAgg::CValue Str(const char* text) {
        CAgg::CValue v;
        v.SetString(text, kEStrPDFDoc);
        return v;
    }
    static CAgg::CValue Num(int32_t i) {
        CAgg::CValue v;
        v.AsInt() = i;
        return v;
    }
};

// An ASCII text as the preference file writes a text value: its UTF-16 units in hexadecimal.
inline std::string Units16(const std::string& ascii) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : ascii) out += std::string("00") + digits[c >> 4] + digits[c & 15];
    return out;
}

// Whether a file's bytes hold a secret in any form a store writes it.
inline bool HoldsSecret(const std::string& bytes, const std::string& secret) {
    return secretforms::Holds(bytes, secret);
}

} // namespace aggtest
