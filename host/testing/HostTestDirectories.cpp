/*
 * Plays a directory service out of tables that a test supplies. The constructor fills a handler
 * record with plain functions whose engine pointer is the shared Impl, and Register passes that
 * record to the plug-in. From then on a caller lists the directories, connects to one by its atom,
 * and works through a heap-made Connection whose record leads back to the Impl and to its
 * directory. All of them write to one call log and one last-error text. Connections hold bare
 * pointers, so the handler must outlive them.
 */
#include "HostTestDirectories.h"

#include "../cab/CabTexts.h"
#include "../cab/Cabinets.h"
#include "../core/Host.h"
#include "../ui/layout/TextMetrics.h"

#include <TarvUiAlert.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tarv::host::directories {

// Connections keep the address of an element of directories, so that vector must not change once
// the handler is in use. The record's address is given out too; it stays put because the Impl
// lives on the heap.
struct TestDirectoryHandler::Impl {
    std::vector<TestDirectory> directories;
    std::vector<std::string> calls;
    std::string lastError;
    TarvSecurityHandlerRec rec{};
    bool registered = false;
};

namespace {

using Impl = TestDirectoryHandler::Impl;

// Erases the function's type, so the compiler no longer checks that a function fits the slot it is
// put in. A changed signature has to be compared with the record by hand.
template <class F> TarvCallback Cb(F f) {
    return reinterpret_cast<TarvCallback>(f);
}

// The caller sees only rec; the rest is reached through its owner pointer. The text in error
// belongs to the connection, which destroys it when replacing it and at its own end.
struct Connection {
    DirConnectionRecord rec{};
    Impl* impl = nullptr;
    const TestDirectory* dir = nullptr;
    HandlerExceptionRecord error{};
};

// Goes through owner and not through the record's position, so it holds only for records that
// Dir_Connect filled.
Connection& Of(DirConnectionRecord* c) {
    return *static_cast<Connection*>(c->owner);
}

// Used for log lines and for comparing. An integer 7 becomes "7"; other types, and a string
// without a block, become "?", so an odd value shows in the log.
std::string TextOf(const cab::Value& v) {
    if (v.type == kTarvCabText) return cab::texts::UTF8(v.text);
    if (v.type == kTarvCabString && v.block) return v.block;
    if (v.type == kTarvCabInt) return std::to_string(v.i);
    return "?";
}

void PutText(cab::Cab& c, const char* key, const std::string& text) {
    cab::Value v;
    v.type = kTarvCabText;
    v.text = cab::texts::New(ui::FromUtf8(text));
    cab::Put(c, key, v);
}
void PutAtom(cab::Cab& c, const char* key, const std::string& name) {
    cab::Value v;
    v.type = kTarvCabAtom;
    v.atom = Host::Get().Atom(name);
    cab::Put(c, key, v);
}
void PutCab(cab::Cab& c, const std::string& key, cab::Cab* sub) {
    cab::Value v;
    v.type = kTarvCabCab;
    v.cab = sub;
    cab::Put(c, key.c_str(), v);
}

bool StartsWith(const std::string& value, const std::string& prefix) {
    if (prefix.size() > value.size()) return false;
    // Ignores case byte by byte. The casts are needed because tolower is undefined for negative
    // values, which UTF-8 bytes above 127 are where char is signed.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// A criterion "X*" matches a value beginning with X; any other text the value itself.
bool Matches(const std::string& value, const std::string& pattern) {
    // The empty test guards back(). "Sm*" matches "smith", and "*" alone leaves an empty prefix
    // that matches everything, while without the star the comparison is exact, case included.
    if (!pattern.empty() && pattern.back() == '*')
        return StartsWith(value, pattern.substr(0, pattern.size() - 1));
    return value == pattern;
}

std::string GroupName(TarvText group) {
    return group ? cab::texts::UTF8(group) : "-";
}

// The entries of the group (all of them without one) that pass the test, into results.
template <class Test>
void PutEntries(const TestDirectory& dir, TarvText group, TarvCab results, Test&& test) {
    cab::Cab& out = cab::Resolve(results);
    // No group and an empty group differ: a null group turns the filter off, while an empty text
    // selects just the entries that belong to no group.
    const std::string wanted = group ? cab::texts::UTF8(group) : "";
    // Counts only the entries that pass, so the keys have no gaps: if the second of three is
    // filtered out, the results are "0" and "1". Fields that are empty get no key at all.
    int n = 0;
    for (const TestEntry& e : dir.entries) {
        if (group && e.group != wanted) continue;
        if (!test(e)) continue;
        cab::Cab* entry = cab::NewCab();
        if (!e.fullName.empty()) PutText(*entry, "fullName", e.fullName);
        if (!e.firstName.empty()) PutText(*entry, "firstName", e.firstName);
        if (!e.email.empty()) PutText(*entry, "email", e.email);
        if (!e.certificates.empty()) PutCab(*entry, "certificates", cab::NumberedBinaries(e.certificates));
        PutCab(out, std::to_string(n++), entry);
    }
}

// Leaves the text where Conn_Exception and the "exception" property find it. After a dismissed
// alert searchError is empty, so the failure then carries an empty text.
int32_t Failed(Connection& c) {
    c.impl->lastError = c.dir->searchError;
    return -1;
}

extern "C" void Conn_Destroy(DirConnectionRecord* c) {
    Connection* conn = &Of(c);
    // Logged first, while the directory can still be reached through the connection. The delete
    // also ends the record the caller passed in.
    conn->impl->calls.push_back("destroy " + conn->dir->id);
    if (conn->error.text) cab::texts::Destroy(conn->error.text);
    delete conn;
}
extern "C" HandlerExceptionRecord* Conn_Exception(DirConnectionRecord* c) {
    Connection& conn = Of(c);
    // Each call replaces the text of the one before, so a caller may use the returned record only
    // until the next call or the destroy. The message is the handler's latest, shared by all its
    // connections.
    if (conn.error.text) cab::texts::Destroy(conn.error.text);
    conn.error.size = sizeof conn.error;
    conn.error.text = cab::texts::New(ui::FromUtf8(conn.impl->lastError));
    return &conn.error;
}
extern "C" int32_t Conn_Groups(DirConnectionRecord* c, TarvCab out) {
    Connection& conn = Of(c);
    conn.impl->calls.push_back("groups " + conn.dir->id);
    std::vector<std::string> names;
    // Each name is kept at its first appearance: entries in groups B, A, B give "0" = B and "1" =
    // A.
    for (const TestEntry& e : conn.dir->entries)
        if (!e.group.empty() && std::find(names.begin(), names.end(), e.group) == names.end())
            names.push_back(e.group);
    for (size_t i = 0; i < names.size(); ++i)
        PutText(cab::Resolve(out), std::to_string(i).c_str(), names[i]);
    return 1;
}
int32_t Fields(DirConnectionRecord* c, TarvCab fields, TarvCab refused, const char* what,
               const std::vector<std::string>& refusing) {
    Connection& conn = Of(c);
    std::string line = std::string(what) + " " + conn.dir->id + " ";
    int n = 0;
    for (const auto& e : cab::Resolve(fields).entries) {
        const std::string field = TextOf(e.value);
        // The line ends in a space until the first field is added, so only later fields get a
        // comma, as in "fields ID A,B".
        line += (line.back() == ' ' ? "" : ",") + field;
        if (std::find(refusing.begin(), refusing.end(), field) != refusing.end())
            PutText(cab::Resolve(refused), std::to_string(n++).c_str(), field);
    }
    conn.impl->calls.push_back(line);
    // Refusing a field is no failure: the refused cabinet alone tells it, under keys counted from
    // "0".
    return 1;
}
extern "C" int32_t Conn_Fields(DirConnectionRecord* c, TarvCab fields, TarvCab refused) {
    return Fields(c, fields, refused, "fields", Of(c).dir->refusedFields);
}
extern "C" int32_t Conn_CustomFields(DirConnectionRecord* c, TarvCab fields, TarvCab refused) {
    return Fields(c, fields, refused, "custom-fields", Of(c).dir->refusedCustomFields);
}
extern "C" int32_t Conn_Search(DirConnectionRecord* c, TarvCab criteria, TarvText group,
                               TarvCab results) {
    Connection& conn = Of(c);
    std::string line = "search " + conn.dir->id;
    std::string name, email;
    for (const auto& e : cab::Resolve(criteria).entries) {
        const std::string value = TextOf(e.value);
        // Every criterion is logged, but only fullName and email narrow the result.
        line += " " + e.key + "=" + value;
        if (e.key == "fullName") name = value;
        if (e.key == "email") email = value;
    }
    conn.impl->calls.push_back(line + " group=" + GroupName(group));
    // Checked after logging, so a search that is set to fail still appears in Calls().
    if (!conn.dir->searchError.empty()) return Failed(conn);
    PutEntries(*conn.dir, group, results, [&](const TestEntry& e) {
        // Both criteria must hold, and an empty one holds for every entry. An entry without a full
        // name is compared by its first name, so "An*" finds one that has only "Ann".
        return (name.empty() || Matches(e.fullName.empty() ? e.firstName : e.fullName, name)) &&
               (email.empty() || Matches(e.email, email));
    });
    return 1;
}
extern "C" int32_t Conn_List(DirConnectionRecord* c, TarvText group, TarvCab results) {
    Connection& conn = Of(c);
    conn.impl->calls.push_back("list " + conn.dir->id + " group=" + GroupName(group));
    if (!conn.dir->searchError.empty()) return Failed(conn);
    PutEntries(*conn.dir, group, results, [](const TestEntry&) { return true; });
    return 1;
}
// The handler's own search window: an alert naming the directory; OK finds every entry.
extern "C" int32_t Conn_CustomUI(DirConnectionRecord* c, TarvText group, TarvCab results) {
    Connection& conn = Of(c);
    conn.impl->calls.push_back("custom " + conn.dir->id + " group=" + GroupName(group));
    if (!conn.dir->searchError.empty()) return Failed(conn);
    auto& h = Host::Get();
    // Fetched from the host on each call, so a host that does not publish this table makes the
    // search fail; the null test below keeps the entry from being called then.
    TarvHFT view = h.Lookup(h.Atom("TarvView"), 0x90000, "Test directories");
    const std::string message = "The own search of " + conn.dir->name;
    if (!view || TarvEntry<TarvUiAlert::SimpleAlertProc>(view, TarvUiAlert::kSimpleAlert)(
                     message.c_str()) != 1)
        return Failed(conn);
    PutEntries(*conn.dir, group, results, [](const TestEntry&) { return true; });
    return 1;
}

extern "C" TarvBool32 Dir_BoolProperty(void*, const char*, TarvBool32 def) {
    return def;
}
extern "C" TarvAtom Dir_AtomProperty(void*, const char*) {
    return Host::Get().Atom("Test.Directories");
}
extern "C" int32_t Dir_Int32Property(void*, const char*, int32_t def) {
    return def;
}
extern "C" const char* Dir_TextProperty(void* engine, const char* name, int32_t) {
    if (!std::strcmp(name, "uiName")) return "Test directories";
    // The way to read why connecting failed, when there is no connection to ask. The pointer goes
    // into lastError and holds only until that text changes.
    if (!std::strcmp(name, "exception")) return static_cast<Impl*>(engine)->lastError.c_str();
    return nullptr;
}
// Agrees to every operation and keeps nothing, which is why Dir_End has nothing to undo.
extern "C" int32_t Dir_Begin(void*, void*, int32_t, uintptr_t, uintptr_t, uint16_t) {
    return 1;
}
extern "C" void Dir_End(void*, int32_t) {}
extern "C" int32_t Dir_Available(void*, int32_t) {
    return 1;
}
extern "C" int32_t Dir_List(void* engine, TarvCab out) {
    Impl& impl = *static_cast<Impl*>(engine);
    cab::Cab& list = cab::Resolve(out);
    for (size_t i = 0; i < impl.directories.size(); ++i) {
        const TestDirectory& d = impl.directories[i];
        cab::Cab* entry = cab::NewCab();
        // The id goes out as an atom, and Dir_Connect compares the atom's name with the same id,
        // so ids should differ: the first match is taken.
        PutAtom(*entry, "dirStdEntryID", d.id);
        PutAtom(*entry, "dirStdEntryDirType", d.type);
        PutText(*entry, "dirStdEntryName", d.name);
        PutCab(list, std::to_string(i), entry);
    }
    return 1;
}
extern "C" int32_t Dir_Connect(void* engine, TarvAtom id, uint32_t, uint32_t, void** out) {
    Impl& impl = *static_cast<Impl*>(engine);
    const char* name = Host::Get().AtomName(id);
    for (const TestDirectory& d : impl.directories) {
        if (!name || d.id != name) continue;
        // Written before the failure test, so a refused connection is logged as well; an id that
        // matches no directory is not.
        impl.calls.push_back("connect " + d.id);
        if (!d.connectError.empty()) {
            impl.lastError = d.connectError;
            return -1;
        }
        auto* conn = new Connection;
        conn->impl = &impl;
        conn->dir = &d;
        DirConnectionRecord& r = conn->rec;
        r.size = sizeof r;
        r.owner = conn;
        r.destroy = Cb(&Conn_Destroy);
        r.exception = Cb(&Conn_Exception);
        // A service that is switched off keeps the null its slot got when the record was
        // zero-initialised. The two output-field slots are filled whatever the switches say.
        if (d.groups) r.groups = Cb(&Conn_Groups);
        r.setOutputFields = Cb(&Conn_Fields);
        r.setCustomOutputFields = Cb(&Conn_CustomFields);
        if (d.search) r.search = Cb(&Conn_Search);
        if (d.customUI) r.customUISearch = Cb(&Conn_CustomUI);
        if (d.list) r.list = Cb(&Conn_List);
        *out = &r;
        return 1;
    }
    impl.lastError = "no such directory";
    return -1;
}

TarvHFT RizOreTable() {
    auto& h = Host::Get();
    return h.Lookup(h.Atom("RizOreHFT"), 0x10000, "Test directories");
}

} // namespace

TestDirectoryHandler::TestDirectoryHandler(std::vector<TestDirectory> directories)
    : impl_(std::make_unique<Impl>()) {
    impl_->directories = std::move(directories);
    TarvSecurityHandlerRec& r = impl_->rec;
    r.size = sizeof r;
    r.engine = impl_.get();
    r.getBoolProperty = Cb(&Dir_BoolProperty);
    r.getAtomProperty = Cb(&Dir_AtomProperty);
    r.getInt32Property = Cb(&Dir_Int32Property);
    r.getTextProperty = Cb(&Dir_TextProperty);
    r.selectCredential = Cb(&Dir_Begin);
    r.performOperation = Cb(&Dir_End);
    r.isOperationAvailable = Cb(&Dir_Available);
    // This slot holds the number 1 and not a function, so it must never be called. Of the others
    // only 1 and 4 are filled here; the rest stay null.
    r.directory[0] = reinterpret_cast<TarvCallback>(1);
    r.directory[1] = Cb(&Dir_List);
    r.directory[4] = Cb(&Dir_Connect);
}

TestDirectoryHandler::~TestDirectoryHandler() {
    // Unregistering has to happen in the body, since the record is freed with the Impl right after
    // it. If the table can no longer be found, the call is left out.
    if (!impl_->registered) return;
    if (TarvHFT t = RizOreTable())
        TarvEntry<TarvRizOre::UnregisterSecurityHandlerProc>(
            t, TarvRizOre::kUnregisterSecurityHandler)(&impl_->rec);
}

bool TestDirectoryHandler::Register() {
    TarvHFT t = RizOreTable();
    if (!t) return false;
    // Passes the address of the record itself, the same one the destructor later unregisters. The
    // result is remembered so that a refused handler is not unregistered.
    impl_->registered = TarvEntry<TarvRizOre::RegisterSecurityHandlerProc>(
                            t, TarvRizOre::kRegisterSecurityHandler)(0x54444952, &impl_->rec) != 0;
    return impl_->registered;
}

TarvSecurityHandlerRec& TestDirectoryHandler::Record() {
    return impl_->rec;
}

const std::vector<std::string>& TestDirectoryHandler::Calls() const {
    // A live reference, not a copy: calls made later, such as a connection's destroy, show up in
    // it.
    return impl_->calls;
}

} // namespace tarv::host::directories
