// The plug-in started inside a fresh host whose scripting layer runs real JavaScript: scripts
// run as the viewer's console (or another event) runs them, and tests may reach the "security"
// object's handle for the value model's own checks.
#pragma once
#include "HostAccess.h"
#include "LifecycleSupport.h"
#include "SubPluginsHost.h"
#include "HostTestViewer.h"

#include <TarvKsHFT.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace scripting {

// The "security" object of the running context, captured by a class extender.
inline TarvKsObject& SecurityHandle() {
    static TarvKsObject handle = nullptr;
    return handle;
}
inline bool& MarkSecurityDead() {
    static bool dead = false;
    return dead;
}

extern "C" inline void CaptureSecurity(TarvKsObject object, void*) {
    SecurityHandle() = object;
    if (MarkSecurityDead())
        HostEntry<TarvKs::SetPrivateProc>(gKsHFT, TarvKs::kSetPrivate)(object, "Dead",
                                                                        reinterpret_cast<void*>(1));
}

// Registers the capture as soon as the scripting layer starts, before the plug-in's objects.
extern "C" inline void CaptureOnStart(void*, void*) {
    HostEntry<TarvKs::AddExtenderProc>(gKsHFT, TarvKs::kAddExtender)(&CaptureSecurity, "Security",
                                                                      nullptr);
}

inline std::string DataDir() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/testdata";
}

// What a command prints on its standard output, its last line ending removed.
inline std::string Shell(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), &pclose);
    std::string out;
    std::array<char, 512> buf{};
    while (p && fgets(buf.data(), buf.size(), p.get())) out += buf.data();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class ScriptHost : public lifecycle::PluginHost {
protected:
    void SetUp() override {
        PluginHost::SetUp();
        SecurityHandle() = nullptr;
        RegisterNamedNotification(kTarvScriptingStarted, &CaptureOnStart, nullptr, "test",
                                  __LINE__);
        Import();
        ASSERT_EQ(PluginInit(), 1u);
        tarv::host::script::SetConsoleSink([this](const std::string& s) { printed_ += s + "\n"; });
        tarv::host::script::StartScripting();
    }
    void TearDown() override {
        tarv::host::script::StopScripting();
        PluginUnload();
        MarkSecurityDead() = false;
        PluginHost::TearDown();
    }

public:
    // Runs the script in the event; what it printed is in printed_.
    tarv::host::script::ScriptOutcome Js(const std::string& source,
                                         const std::string& type = "Console",
                                         const std::string& name = "Exec") {
        printed_.clear();
        return tarv::host::script::RunScript(source, "test.js", nullptr, type, name);
    }
    // The value the script's last console.println printed.
    std::string Print(const std::string& expression) {
        auto outcome = Js("console.println(" + expression + ");");
        EXPECT_TRUE(outcome.ok) << expression << ": " << outcome.code << " " << outcome.text;
        std::string s = printed_;
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }

    std::string printed_;
};

} // namespace scripting
