/*
 * Holds the tree of tags that settings are read into and written from. XMLSecuritySettings builds
 * the tree from kPlaces through createXMLSetting; the parser then finds tags by name and gives
 * them their text, and WriteXMLDocument walks the same children to write them. Tags that are also
 * settings values are linked into the tree but belong to the member entries, while the tree
 * deletes its plain grouping tags. ParseSettingsXML and ParseSettingsStream differ only in where
 * the document comes from.
 */
#include "RizOre/Settings/XMLSettings.h"

#include "RizOre/Settings/SettingsRegistry.h"
#include "RizOre/Settings/SettingsText.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include "HxUtil/Encoding.h"

#include <memory>

namespace {

// Decides ownership: a tag that is also a settings value is held by its member entry, so addChild
// must not list it for deletion.
bool IsValue(const XMLTag* t) {
    return dynamic_cast<const ISettingsValue*>(t) != nullptr;
}

} // namespace

// Deletes what addChild put into owned. Going through children instead would also delete the
// values that the member entries hold.
XMLTag::~XMLTag() {
    for (XMLTag* t : owned)
        delete t;
}

IXMLParseTag* XMLTag::findChild(const std::string& child) {
    for (XMLTag* t : children)
        if (t && t->name == child) return t;
    return nullptr;
}

// Keeps one child per name by merging. The General and Providers sections each arrive inside their
// own SignatureValidation tag: the first tag stays, and the second hands its child over to it.
void XMLTag::addChild(XMLTag* child) {
    if (!child) return;
    auto* existing = dynamic_cast<XMLTag*>(findChild(child->name));
    if (existing && existing != child) {
        // The existing element takes the children, and with them the elements among them.
        for (XMLTag* t : child->children)
            existing->addChild(t);
        // The moved children now belong to the existing tag, so both lists are emptied before the
        // leftover tag is deleted, or the children would be deleted twice. The empty tag itself is
        // kept in owned and goes with its parent.
        child->children.clear();
        child->owned.clear();
        if (!IsValue(child)) owned.push_back(child);
        return;
    }
    children.push_back(child);
    if (!IsValue(child)) owned.push_back(child);
}

void XMLTag::writeContent(IXMLWriter& writer) {
    for (XMLTag* t : children)
        if (t) WriteXMLElement(*t, writer);
}

// An unset value writes nothing, not even a start tag. A grouping tag has no state to ask, so it
// is opened regardless, and the writer's endElement takes it out again if nothing was written
// inside it.
void WriteXMLElement(XMLTag& element, IXMLWriter& writer) {
    if (auto* v = dynamic_cast<ISettingsValue*>(&element); v && v->state == settings::kUnset)
        return;
    writer.startElement(element.name);
    element.writeContent(writer);
    writer.endElement();
}

// The text is left empty if the writer met a value that XML cannot carry, because getDocument then
// gives nothing.
void WriteXMLDocument(XMLTag& root, std::string& out) {
    out.clear();
    std::unique_ptr<IXMLWriter> writer(CreateXMLWriter(CXMLWriter::kDeclaration));
    if (!writer) return;
    WriteXMLElement(root, *writer);
    writer->getDocument(out);
}

// Only exactly "1" and "0" count. With any other text, such as "true", setValue is not called and
// the setting stays as it was.
void XMLBoolSetting::parseValue(const std::string& text) {
    if (text == "1" || text == "0") setValue(text == "1" ? 1 : 0);
}
std::string XMLBoolSetting::valueText() const {
    return value ? "1" : "0";
}

void XMLIntSetting::parseValue(const std::string& text) {
    setValue(settings::UTF8Text(text).ToInt());
}
std::string XMLIntSetting::valueText() const {
    return std::to_string(value);
}

void XMLStringSetting::parseValue(const std::string& text) {
    setValue(text);
}
// The stored bytes may be UTF-8 or the host's own encoding. They are converted only when they are
// not valid UTF-8, so that UTF-8 text is not encoded twice.
std::string XMLStringSetting::valueText() const {
    return settings::IsUTF8(value) ? value : settings::TextUTF8(settings::HostStringText(value));
}

void XMLTextSetting::parseValue(const std::string& text) {
    setValue(settings::UTF8Text(text));
}
std::string XMLTextSetting::valueText() const {
    return settings::TextUTF8(value);
}

// Empty text is stored as 0xFFFF without asking the host for an atom.
void XMLHxAtomSetting::parseValue(const std::string& text) {
    setValue(text.empty() ? TarvAtom(0xFFFF) : HX_HOST_CALL("XMLHxAtomSetting", HostAtom(text.c_str())));
}
std::string XMLHxAtomSetting::valueText() const {
    return settings::TextUTF8(toText());
}

// Takes the text at the parseText step, so the Base64 is decoded straight from the parser's buffer
// with no string copy in between. Text that decodes to no bytes leaves the setting unset, the same
// as text that does not decode.
void XMLBinarySetting::parseText(std::string_view text) {
    try {
        HxUtil::CMemBlob bytes = HxUtil::DecodeBase64(
            HxUtil::CConstMem(text.data(), static_cast<uint32_t>(text.size())));
        if (bytes.Size() > 0) setValue(bytes);
    } catch (const HxUtil::CErr&) {
        // Text that does not decode is no value.
    }
}
std::string XMLBinarySetting::valueText() const {
    return settings::Base64Text(value);
}

// The state goes to the owning item, not to this tag. Text other than "1", "2" or "3" makes the
// item unset.
void XMLAddRepDelTag::parseValue(const std::string& text) {
    owner->state = text == "1" ? settings::kSet
                   : text == "2" ? settings::kReplace
                   : text == "3" ? settings::kDelete
                                 : settings::kUnset;
}

// Uses the same digits as parseValue, so the two must change together. Returning early adds no
// characters, and the writer then removes this element again.
void XMLAddRepDelTag::writeContent(IXMLWriter& writer) {
    if (!owner->isSet()) return; // an item with nothing set is not written
    const uint32_t s = owner->state;
    writer.addCharacters(s == settings::kSet ? "1" : s == settings::kReplace ? "2" : s == settings::kDelete ? "3" : "");
}

namespace {

// A section of the file: the mask bit, the grouping element above it (or none), its element
// and, for lists, the items' element.
struct Place {
    uint32_t bit;
    const char* group;
    const char* element;
    // The key into the members map. It can differ from the element name in the file:
    // "OrvanePolicyServers" is written as Servers inside KvtServers.
    const char* section;
    const char* item;
};
// The order of the rows is the order of the sections in a written file. Rows of one group share a
// mask bit, so a group is present or absent as a whole.
const Place kPlaces[] = {
    {0x01, nullptr, "OrvaneAutoUpdate", "OrvaneAutoUpdateSettings", ""},
    {0x01, nullptr, "CustomAutoUpdate", "CustomAutoUpdateSettings", ""},
    {0x02, nullptr, "TrustedIdentities", "TrustedIdentities", "Identity"},
    {0x04, "SignaturePreferences", "General", "SignatureCreationGeneral", ""},
    {0x04, "SignaturePreferences", "Windows", "SignatureCreationWin", ""},
    {0x08, "SignatureValidation", "General", "SignatureValidationGeneral", ""},
    {0x08, "SignatureValidation", "Providers", "SignatureValidationProviders", ""},
    {0x08, "SignatureValidation", "OCSP", "SignatureValidationOCSP", ""},
    {0x08, "SignatureValidation", "CRL", "SignatureValidationCRL", ""},
    {0x08, "SignatureValidation", "ChainBuilding", "SignatureValidationChainBuild", ""},
    {0x10, nullptr, "PasswordPolicies", "PasswordPolicies", "Policy"},
    {0x10, nullptr, "CertificatePolicies", "CertificatePolicies", "Policy"},
    {0x20, "DigitalIDs", "General", "DigitalIDsGeneral", ""},
    {0x20, "DigitalIDs", "DigitalIDFiles", "DigitalIDFiles", "ID"},
    {0x20, "DigitalIDs", "AttributeCertificates", "AttributeCertFiles", "Cert"},
    {0x20, nullptr, "ArcotIDs", "ArcotIDs", "ArcotID"},
    {0x40, "RoamingIDs", "General", "RoamingIDsGeneral", ""},
    {0x40, "RoamingIDs", "Accounts", "RoamingIDsAccounts", "Account"},
    {0x80, "TimeStampServers", "Default", "DefaultTimeStampServer", ""},
    {0x80, "TimeStampServers", "Servers", "TimeStampServers", "Server"},
    {0x80, "KvtServers", "Default", "DefaultKvtServer", ""},
    {0x80, "KvtServers", "Servers", "OrvanePolicyServers", "Server"},
};

} // namespace

XMLSecuritySettings::XMLSecuritySettings(uint32_t mask, const std::string& name)
    : XMLTag(name), mask(mask) {
    for (const Place& p : kPlaces) {
        const bool inMask = (mask & p.bit) != 0;
        if (std::string(p.section) == "ArcotIDs" && !inMask) continue; // no object at all
        // The object is made before the mask is applied, so a section outside the mask still has
        // its member but is neither read nor written. With mask 0x20 just DigitalIDs and ArcotIDs
        // are linked into the tree.
        XMLTag* made = createXMLSetting(members[p.section], p.element, p.item);
        if (!made || !inMask) continue;
        if (!p.group) {
            addChild(made);
            continue;
        }
        // Each section brings a group tag of its own; addChild merges it into an earlier one of
        // the same name.
        auto* group = new XMLTag(p.group);
        group->addChild(made);
        addChild(group);
    }
}

namespace settings {

// Makes the member's object and hangs it under parent. The member key and the element name are
// separate, so "Load" appears in the file as LoadFromServer. A type id without a class adds
// nothing.
void AddXMLMember(IContainerSetting& container, const char* member, const char* element,
                  XMLTag& parent, const char* itemElement) {
    parent.addChild(createXMLSetting(container.members[member], element, itemElement));
}

int32_t ParseXMLStream(TarvStream stream, size_t length, IXMLParseTag& root, std::string* why) {
    CXMLParser parser(stream, &root, length);
    const int32_t parsed = parser.parse();
    if (why) *why = parser.why();
    return parsed;
}

// Wraps the text in a host memory stream, so that both kinds of input take the same path. If the
// host gives no stream, the null goes through to CXMLParser::parse, which answers 0, and nothing
// is closed.
int32_t ParseXMLText(const std::string& xml, IXMLParseTag& root, std::string* why) {
    auto open = HostEntry<TarvFiles::OpenMemStreamProc>(gTarvSupportHFT, TarvFiles::kOpenMemStream);
    auto close = HostEntry<TarvFiles::StreamCloseProc>(gTarvSupportHFT, TarvFiles::kStreamClose);
    TarvStream stream =
        HX_HOST_CALL("ParseXMLText", open(xml.data(), static_cast<int32_t>(xml.size())));
    int32_t parsed = 0;
    try {
        parsed = ParseXMLStream(stream, xml.size(), root, why);
    } catch (...) {
        // The stream has to be closed on this way out too, before the exception goes on.
        if (stream) HX_HOST_CALL("ParseXMLText", close(stream));
        throw;
    }
    if (stream) HX_HOST_CALL("ParseXMLText", close(stream));
    return parsed;
}

bool ParseSettingsXML(const std::string& xml, XMLSecuritySettings& root, std::string* why) {
    // The parser looks up each element among the children of the tag above it, so the settings
    // root needs a parent. The root is a settings value, and so this local tag does not delete it
    // when it goes out of scope.
    XMLTag document("");
    document.addChild(&root);
    return ParseXMLText(xml, document, why) == 1;
}

// The stream belongs to the caller and stays open, at whatever position reading stopped.
bool ParseSettingsStream(TarvStream stream, size_t length, XMLSecuritySettings& root,
                         std::string* why) {
    XMLTag document("");
    document.addChild(&root);
    return ParseXMLStream(stream, length, document, why) == 1;
}

} // namespace settings

namespace {

// The object is both the container of the members and the parent tag. The two callers differ in
// the element name of the URL member, "AltURL" or "URL", and in the hash, which only the custom
// settings have.
template <class C> void BuildAutoUpdate(C& self, const char* url, bool custom) {
    settings::AddXMLMember(self, "Load", "LoadFromServer", self);
    settings::AddXMLMember(self, "URL", url, self);
    settings::AddXMLMember(self, "Ask", "AskBeforeInstalling", self);
    settings::AddXMLMember(self, "Check", "CheckingTime", self);
    if (custom) settings::AddXMLMember(self, "SHA1Hash", "SHA1Hash", self);
}

} // namespace

XMLOrvaneAutoUpdateSettings::XMLOrvaneAutoUpdateSettings(const std::string& name) : XMLTag(name) {
    BuildAutoUpdate(*this, "AltURL", false);
}

XMLCustomAutoUpdateSettings::XMLCustomAutoUpdateSettings(const std::string& name) : XMLTag(name) {
    BuildAutoUpdate(*this, "URL", true);
}
