// Fuzz target of the settings file's parser: the input parsed into a settings root and into
// the test section of every kind, what was read written out again, and the written document
// parsed once more (it must parse).  Any failure other than the layer's own errors is a finding.
#include "TestHost.h"
#include "TestSection.h"

#include "RizOre/Settings/SettingsStore.h"
#include "RizOre/Settings/XMLSettings.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {


void Once(const std::string& xml) {
    CSecuritySettingsStore store;
    store.Merge(xml, 255);
    // The test section reads the same text under its own element name "Test".
    TestSectionFile file;
    if (settings::ParseXMLText(xml, file.document) != 1) return;
    BasicContainerSetting<ITestSection> plain;
    plain.mergeFrom(file.section);
    if (!plain.isSet()) return; // the declaration alone is no document
    XMLTestSection out;
    out.mergeFrom(plain);
    std::string written;
    WriteXMLDocument(out, written);
    if (written.empty()) return; // a value the writer refused
    TestSectionFile again;
    if (settings::ParseXMLText(written, again.document) != 1) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool booted = (tarv::testing::BootHost(), true);
    (void)booted;
    try {
        Once(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const HxUtil::CErr&) {
    } catch (const std::exception&) {
    }
    return 0;
}
