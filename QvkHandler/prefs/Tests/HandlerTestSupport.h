// Helpers of the handler library's tests: a fresh host with the bundle's strings and a
// scripted user, a PKI library per test, and certificates made by openssl in a folder of
// the test's own.
#pragma once
#include "CHxText.h"
#include "CResContext.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "Jq_PrefsImpl.h"
#include "PluginMain.h"
#include "StringTable.h"
#include "TestHost.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxPKI/Library.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

#include <RevocationPKI.h>
#include <TestFiles.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace handlertest {

namespace ui = tarv::host::ui;
using tarv::testing::RunShell;
using tarv::testing::ShellQuote;

// Climbs three folders from this header and enters "bundle": /src/QvkHandler/prefs/Tests gives
// /src/bundle. lexically_normal() works on the text alone, so a missing folder is not noticed
// here.
inline std::string SourceBundle() {
    return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "bundle")
        .lexically_normal()
        .string();
}

inline std::string Str(const CHxText& t) {
    if (t.IsEmpty()) return {};
    return HxUtil::ToString(HxUtil::CConstText(t.Text())).c_str();
}

// The English text of a string of the table.
inline std::string Text(const char* key) {
    // Looks the number up by name and loads the string from the plug-in's table, so expected
    // alerts follow the table's wording instead of repeating it. It needs the bundle that SetUp()
    // installs.
    return Str(CHxText(static_cast<uint16_t>(StringTableNumber(key))));
}

inline HxUtil::CMemBlob Blob(const std::string& bytes) {
    return HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

inline std::string Bytes(const HxUtil::IConstMem& blob) {
    // The copy gives one buffer with a pointer and a size for whatever memory came in. Building
    // the string from the size keeps zero bytes, which DER data contains.
    HxUtil::CMemBlob copy(blob);
    return std::string(reinterpret_cast<const char*>(copy.Data()), copy.Size());
}

// SetUp() and TearDown() mirror each other: the host and its bundle are in place before the PKI
// library starts, and the library ends before they are let go. A derived fixture that overrides
// either has to call it.
class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        bundle_ = SourceBundle();
        // The reference holds a pointer into bundle_, so bundle_ is filled first and must not
        // change while gPluginBundle points here. TearDown() clears that global before the members
        // go.
        bundleRef_ = TarvCFObject{kTarvCFMagic, 1, bundle_.c_str(), nullptr};
        gPluginBundle = &bundleRef_;
        // Ends a library still running from before, so that Initialize() below starts it afresh on
        // the new host.
        HxPKI::Terminate();
        tarv::testing::BootHost();
        ResetResourceState();
        tarv::host::os::ResourceManager::Get().SetPluginBundle(bundle_);
        // The handler captures this fixture, so TearDown() has to unset it. Reports collect one to
        // a line, and a test can compare Failures() with "" at its end.
        ui::FailureHandler() = [this](const std::string& f) { failures_ += f + "\n"; };
        HxPKI::Initialize();
    }
    void TearDown() override {
        HxPKI::Terminate();
        // The settings layer's cached cabinet is this host's: the next test's host has its own.
        try {
            // An exception is swallowed here because leaving TearDown() early would skip the
            // resets below and hand this test's state to the next one.
            Jq_PrefsTerm();
        } catch (...) {
        }
        ui::FailureHandler() = nullptr;
        ResetResourceState();
        gPluginBundle = nullptr;
    }
    static void Script(ui::Script s) { ui::SetScript(std::move(s)); }
    const std::string& Failures() const { return failures_; }

    // A self-signed or issued certificate made by openssl req -x509 (or x509 -req with
    // issuer) with the extension lines given; its PEM and key stay in the folder.
    HxCrypt::CCert MakeCert(const std::string& name, const std::string& subject,
                            const std::vector<std::string>& extensions = {},
                            const std::string& issuer = "") {
        const std::string ext = dir_ / (name + ".ext");
        std::string lines;
        for (const std::string& e : extensions)
            lines += e + "\n";
        // This file is read in the issuer branch alone. A self-signed certificate gets the same
        // lines through the [v3] section of its config.
        tarv::testing::WriteFile(ext, lines);
        const std::string key = dir_ / (name + ".key"), pem = dir_ / (name + ".pem");
        RunShell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " +
                 ShellQuote(key) + " 2>/dev/null");
        if (issuer.empty()) {
            const std::string cfg = dir_ / (name + ".cnf");
            // The config given here takes the place of openssl's default one, so the extension
            // section holds just the caller's lines, or nothing for an empty list.
            tarv::testing::WriteFile(cfg, "[req]\ndistinguished_name=dn\nx509_extensions=v3\n"
                                          "[dn]\n[v3]\n" +
                                              lines);
            RunShell("openssl req -x509 -new -key " + ShellQuote(key) + " -subj " +
                     ShellQuote(subject) + " -days 30 -config " + ShellQuote(cfg) + " -out " +
                     ShellQuote(pem) + " 2>&1");
        } else {
            const std::string csr = dir_ / (name + ".csr");
            RunShell("openssl req -new -key " + ShellQuote(key) + " -subj " + ShellQuote(subject) +
                     " -out " + ShellQuote(csr) + " 2>&1");
            // The issuer is named by the name of an earlier MakeCert() call in the same test,
            // whose .pem and .key are read from the folder. Serials differ within a test: the
            // first is 1000 + 1, passed as 0x1001.
            RunShell("openssl x509 -req -in " + ShellQuote(csr) + " -CA " +
                     ShellQuote(dir_ / (issuer + ".pem")) + " -CAkey " +
                     ShellQuote(dir_ / (issuer + ".key")) + " -set_serial 0x" +
                     std::to_string(1000 + serial_++) + " -days 30 -extfile " + ShellQuote(ext) +
                     " -out " + ShellQuote(pem) + " 2>&1");
        }
        RunShell("openssl x509 -in " + ShellQuote(pem) + " -outform DER -out " +
                 ShellQuote(dir_ / (name + ".der")));
        return HxCrypt::CCert(Blob(tarv::testing::ReadFile(dir_ / (name + ".der"))));
    }
    std::string Path(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& Folder() const { return dir_.Path(); }

private:
    std::string bundle_;
    TarvCFObject bundleRef_{};
    std::string failures_;
    tarv::testing::TempDir dir_;
    int serial_ = 1;
};

} // namespace handlertest
