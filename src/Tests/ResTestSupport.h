// Shared by the resource tests: a host booted with the plug-in's bundle, host texts, and the
// bundle's string table read independently of the host's reader.
#pragma once
#include "CResContext.h"
#include "HostTestRecords.h"
#include "HostTestViewer.h"
#include "PluginMain.h"
#include "PluginUtilsLockbox.h"
#include "TestHost.h"

#include <HostAccess.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace restest {

inline std::string SourceBundle() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../../bundle";
}

// number -> (name, text) of bundle/Resources/strings.txt.
struct BundleString {
    std::string name, text;
};
inline std::map<int, BundleString> ReadBundleStrings() {
    std::map<int, BundleString> out;
    std::ifstream in(SourceBundle() + "/Resources/strings.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t a = line.find('\t'), b = line.find('\t', a + 1);
        std::string raw = line.substr(b + 1), text;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                text += raw[i];
                continue;
            }
            char c = raw[++i];
            text += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 's' ? ' ' : c;
        }
        out[std::stoi(line.substr(0, a))] = {line.substr(a + 1, b - a - 1), text};
    }
    return out;
}

// A fresh host that knows the plug-in's bundle, and a plug-in that starts inside it.
class ResHost : public ::testing::Test {
protected:
    void SetUp() override {
        bundle_ = SourceBundle();
        bundleRef_ = TarvCFObject{kTarvCFMagic, 1, bundle_.c_str(), nullptr};
        gPluginBundle = &bundleRef_;
        Reboot();
    }
    void TearDown() override {
        gPluginBundle = nullptr;
        DropTexts();
        ReleasePasswordLockbox();
        ResetResourceState();
    }
    // A new host (the texts of the old one are gone with it, and the lockbox's open store,
    // which lives in its memory, goes before it).
    void Reboot(tarv::host::HostConfig cfg = tarv::host::HostConfig::Default()) {
        DropTexts();
        ReleasePasswordLockbox();
        tarv::testing::BootHost(std::move(cfg));
        ResetResourceState();
        tarv::host::os::ResourceManager::Get().SetPluginBundle(bundle_);
    }
    void DropTexts() {
        for (TarvText t : texts_)
            if (tarv::host::text::IsText(t)) tarv::host::text::DestroyText(t);
        texts_.clear();
    }
    TarvText NewText(const char16_t* s = u"") {
        texts_.push_back(tarv::host::text::NewText(s));
        return texts_.back();
    }
    static std::string Utf8(TarvText t) {
        return tarv::host::text::ToUTF8(tarv::host::text::Units(t));
    }

    std::string bundle_;
    TarvCFObject bundleRef_{};
    std::vector<TarvText> texts_;
};

} // namespace restest
