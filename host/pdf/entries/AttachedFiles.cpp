#include "AttachedFiles.h"

#include "pdf/model/Filters.h"
#include "QelHandles.h"
#include "core/Host.h"
#include "fs/FileSystem.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvDocWindowHFT.h>
#include <TarvRizOreHFT.h>

#include <openssl/evp.h>

#include <osutil/PrivateFile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace tarv::host::pdf {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;
namespace fsys = std::filesystem;

constexpr size_t kMaxNames = 4096;      // entries of the name tree looked at
constexpr int kMaxTreeDepth = 32;       // levels of /Kids
constexpr size_t kMaxFile = 64u << 20;  // bytes of one attached file
// The folders live in the temporary folder under this prefix, each locked by its process: the
// next host removes what a killed one left.
const char kFolderPrefix[] = "tarv-attached-";

// What Open put into the folder as a file: its size and SHA-256 digest, not its bytes.
struct Kept {
    uint64_t size = 0;
    std::string digest;
};

struct Attached {
    std::string folder;
    std::string notes;                // where the folder is noted ("" when it is not)
    int lock = -1;                    // the folder, held locked while it is in use
    std::map<std::string, Kept> read; // what Open put into the folder
    bool filled = false;
};

// A SHA-256 digest of bytes added in pieces; empty when the digest cannot be made.
class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr);
    }
    void Add(const char* bytes, size_t n) { ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), bytes, n); }
    std::string Digest() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!ok_ || !EVP_DigestFinal_ex(ctx_.get(), md, &length)) return {};
        return std::string(reinterpret_cast<const char*>(md), length);
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
    bool ok_ = false;
};

// Removes what the folder holds (attached files may carry secrets).
void Empty(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : fsys::directory_iterator(folder, ec))
        fsys::remove_all(e.path(), ec);
}

// Where the folders made in the temporary folder are noted, so that the next run removes
// what a killed one left without reading the whole temporary folder.
std::string NotesFolder() {
    return fs::ProfileRoot() + "/User/Temp";
}

struct Folders {
    std::map<TarvPDDoc, Attached> byDoc;
    ~Folders() { Clear(); }
    void Clear() {
        std::error_code ec;
        for (auto& [doc, a] : byDoc) {
            if (!a.folder.empty()) {
                fsys::remove_all(a.folder, ec);
                if (!a.notes.empty()) osutil::ForgetFolder(a.notes, a.folder);
            }
            if (a.lock >= 0) close(a.lock);
        }
        byDoc.clear();
    }
};

Folders& F() {
    static Folders f;
    return f;
}

tarv::pdf::Document& Doc(TarvPDDoc doc) {
    return *DocRec(PDRec(doc).qel).doc;
}

// A name that stands for one file of the folder: no path, no parent, no control bytes.
bool PlainName(const std::string& n) {
    if (n.empty() || n == "." || n == ".." || n.size() > 255) return false;
    for (unsigned char c : n)
        if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) return false;
    return true;
}

std::string TextOf(const Object& o) {
    return o.kind == Kind::String ? text::ToUTF8(text::FromPDFText(o.Str())) : std::string();
}

Object TextString(const std::string& utf8) {
    return Object::String(text::ToPDFText(text::FromUTF8(utf8)));
}

// The (key, file specification) pairs of the embedded-files name tree.
void Pairs(tarv::pdf::Document& d, const Object& node, int depth,
           std::vector<std::pair<Object, Object>>& out) {
    Object n = d.Resolve(node);
    if (n.kind != Kind::Dict || depth > kMaxTreeDepth) return;
    if (const Object* names = n.node->Find("Names")) {
        Object a = d.Resolve(*names);
        if (a.kind == Kind::Array)
            for (size_t i = 0; i + 1 < a.Items().size() && out.size() < kMaxNames; i += 2)
                out.emplace_back(d.Resolve(a.Items()[i]), a.Items()[i + 1]);
    }
    if (const Object* kids = n.node->Find("Kids")) {
        Object a = d.Resolve(*kids);
        if (a.kind == Kind::Array)
            for (const Object& k : a.Items())
                Pairs(d, k, depth + 1, out);
    }
}

Object EmbeddedFilesTree(tarv::pdf::Document& d) {
    Object root = d.Root();
    const Object* names = root.kind == Kind::Dict ? root.node->Find("Names") : nullptr;
    Object n = names ? d.Resolve(*names) : Object::Null();
    const Object* ef = n.kind == Kind::Dict ? n.node->Find("EmbeddedFiles") : nullptr;
    return ef ? *ef : Object::Null();
}

// The file's name and decoded bytes; false for an entry that is left out.
bool ReadEntry(tarv::pdf::Document& d, const Object& spec, std::string& name, std::string& data) {
    Object s = d.Resolve(spec);
    if (s.kind != Kind::Dict) return false;
    const Object* uf = s.node->Find("UF");
    const Object* f = s.node->Find("F");
    name = uf ? TextOf(d.Resolve(*uf)) : std::string();
    if (name.empty() && f) name = TextOf(d.Resolve(*f));
    if (!PlainName(name)) return false;
    const Object* ef = s.node->Find("EF");
    Object efd = ef ? d.Resolve(*ef) : Object::Null();
    const Object* ref = efd.kind == Kind::Dict ? efd.node->Find("F") : nullptr;
    if (!ref) return false;
    Object stream = d.Resolve(*ref);
    if (stream.kind != Kind::Stream) return false;
    try {
        data = d.StreamData(stream, ref->kind == Kind::Ref ? ref->num : 0, kMaxFile);
    } catch (...) {
        return false;
    }
    return true;
}

// False when a file could not be written (said on stderr with the folder and the cause): the
// folder then lacks it, and no reader may take it for a file the document does not carry.
bool Fill(TarvPDDoc doc, Attached& a) {
    a.filled = true;
    bool whole = true;
    tarv::pdf::Document& d = Doc(doc);
    std::vector<std::pair<Object, Object>> pairs;
    Pairs(d, EmbeddedFilesTree(d), 0, pairs);
    for (auto& [key, spec] : pairs) {
        std::string name, data;
        if (!ReadEntry(d, spec, name, data) || a.read.count(name)) continue;
        // Only the owner may read it: a settings file carries passwords.
        // One that cannot be written is named with the cause, and left out.
        const auto refused = [&](int err) {
            std::fprintf(stderr, "tarvix host: cannot write the attached file %s/%s: %s\n",
                         a.folder.c_str(), name.c_str(), std::strerror(err));
        };
        int fd = openat(a.lock, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
        if (fd < 0) {
            refused(errno);
            whole = false;
            continue;
        }
        int err = 0;
        for (size_t at = 0; at < data.size() && !err;) {
            const ssize_t n = write(fd, data.data() + at, data.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) err = n < 0 ? errno : EIO;
            if (!err) at += static_cast<size_t>(n);
        }
        close(fd);
        if (err) {
            unlinkat(a.lock, name.c_str(), 0);
            refused(err);
            whole = false;
            continue;
        }
        Sha256 digest;
        digest.Add(data.data(), data.size());
        a.read[name] = Kept{data.size(), digest.Digest()};
    }
    return whole;
}

// Whether the file still holds what Open put there: the same size and digest, read a block at
// a time.
bool Holds(const fsys::path& file, const Kept& kept) {
    std::error_code ec;
    if (fsys::file_size(file, ec) != kept.size || ec || kept.digest.empty()) return false;
    std::ifstream in(file, std::ios::binary);
    Sha256 digest;
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        digest.Add(block, static_cast<size_t>(in.gcount()));
    return !in.bad() && digest.Digest() == kept.digest;
}

std::string ReadWhole(const fsys::path& file) {
    std::error_code ec;
    const auto size = fsys::file_size(file, ec);
    std::string bytes;
    if (!ec) bytes.reserve(size);
    std::ifstream in(file, std::ios::binary);
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.append(block, static_cast<size_t>(in.gcount()));
    return bytes;
}

// The folder's regular files, by name, that are new or differ from what Open put there; the
// files left as they were are compared in place, never read whole.
std::map<std::string, std::string> Changed(const std::string& folder,
                                           const std::map<std::string, Kept>& read) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : fsys::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = e.path().filename().string();
        auto was = read.find(name);
        if (was != read.end() && Holds(e.path(), was->second)) continue;
        files[name] = ReadWhole(e.path());
    }
    return files;
}

// Puts every file into the tree (replacing entries of the same name) as a flat name list.
void Store(tarv::pdf::Document& d, const std::map<std::string, std::string>& files) {
    std::vector<std::pair<Object, Object>> pairs;
    Pairs(d, EmbeddedFilesTree(d), 0, pairs);
    std::map<std::string, Object> byName; // the tree's order is that of the keys' bytes
    for (auto& [key, spec] : pairs)
        if (key.kind == Kind::String) byName[key.Str()] = spec;
    for (auto& [name, data] : files) {
        auto dict = std::make_shared<tarv::pdf::Node>(Kind::Dict);
        dict->Put("Type", Object::Name("EmbeddedFile"));
        dict->Put("Filter", Object::Name("FlateDecode"));
        std::string encoded = tarv::pdf::FlateEncode(data);
        dict->Put("Length", Object::Int(static_cast<int64_t>(encoded.size())));
        auto params = Object::Dict();
        params.node->Put("Size", Object::Int(static_cast<int64_t>(data.size())));
        dict->Put("Params", params);
        const uint32_t stream = d.Add(Object::Stream(dict, std::move(encoded)));
        Object ef = Object::Dict();
        ef.node->Put("F", Object::Ref(stream, 0));
        Object spec = Object::Dict();
        spec.node->Put("Type", Object::Name("Filespec"));
        spec.node->Put("F", TextString(name));
        spec.node->Put("UF", TextString(name));
        spec.node->Put("EF", ef);
        byName[TextString(name).Str()] = Object::Ref(d.Add(spec), 0);
    }
    Object list = Object::Array();
    for (auto& [key, spec] : byName) {
        list.Items().push_back(Object::String(key));
        list.Items().push_back(spec);
    }
    Object tree = Object::Dict();
    tree.node->Put("Names", list);
    const uint32_t treeNum = d.Add(tree);

    const Object* rootRef = d.Trailer().node ? d.Trailer().node->Find("Root") : nullptr;
    if (!rootRef || rootRef->kind != Kind::Ref) Host::Get().Raise(kTarvPDErrBadDoc);
    const uint32_t rootNum = rootRef->num;
    Object root = tarv::pdf::DeepCopy(d.Root());
    const Object* names = root.node->Find("Names");
    Object namesDict = names ? tarv::pdf::DeepCopy(d.Resolve(*names)) : Object::Dict();
    if (namesDict.kind != Kind::Dict) namesDict = Object::Dict();
    namesDict.node->Put("EmbeddedFiles", Object::Ref(treeNum, 0));
    root.node->Put("Names", Object::Ref(d.Add(namesDict), 0));
    d.Replace(rootNum, root);
    d.SetDirty(true);
}

int32_t Open(TarvPDDoc doc, TarvFileSys* fs, TarvPath* base) {
    PDRec(doc);
    if (!fs || !base) Host::Get().Raise(kTarvPDErrBadDoc);
    const std::string folder = AttachedFilesFolder(doc);
    if (folder.empty()) return kTarvFileErrNotFound;
    Attached& a = F().byDoc[doc];
    if (!a.filled && !Fill(doc, a)) {
        Empty(a.folder);
        a.read.clear();
        a.filled = false;
        return kTarvFileErrWrite;
    }
    *fs = fs::DiskFileSys();
    *base = fs::NewPath(*fs, folder);
    return 0;
}

void Close(TarvPDDoc doc, TarvFileSys) {
    PDRec(doc);
    auto it = F().byDoc.find(doc);
    if (it == F().byDoc.end()) return;
    const std::map<std::string, std::string> changed =
        Changed(it->second.folder, it->second.read);
    // The files go with the closing; a new opening takes them from the document again.
    Empty(it->second.folder);
    it->second.read.clear();
    it->second.filled = false;
    if (changed.empty()) return; // only read: the document stays as it was
    Store(Doc(doc), changed);
}

// The entry's name: /UF, else /F.
std::string SpecName(tarv::pdf::Document& d, const Object& s) {
    const Object* uf = s.node->Find("UF");
    const Object* f = s.node->Find("F");
    std::string name = uf ? TextOf(d.Resolve(*uf)) : std::string();
    if (name.empty() && f) name = TextOf(d.Resolve(*f));
    return name;
}

int32_t SetDescription(TarvPDDoc doc, const char* name, TarvText desc) {
    PDRec(doc);
    if (!name || !desc) Host::Get().Raise(kTarvPDErrBadDoc);
    const std::string description = text::ToUTF8(text::Units(desc));
    tarv::pdf::Document& d = Doc(doc);
    return Guard([&]() -> int32_t {
        std::vector<std::pair<Object, Object>> pairs;
        Pairs(d, EmbeddedFilesTree(d), 0, pairs);
        for (auto& [key, spec] : pairs) {
            if (spec.kind != Kind::Ref) continue; // the host writes its entries indirect
            Object s = d.Resolve(spec);
            if (s.kind != Kind::Dict || SpecName(d, s) != name) continue;
            Object copy = tarv::pdf::DeepCopy(s);
            copy.node->Put("Desc", TextString(description));
            d.Replace(spec.num, copy);
            d.SetDirty(true);
            return 0;
        }
        return kTarvFileErrNotFound;
    });
}

void Install(Host& h) {
    F().Clear();
    osutil::RemoveAbandonedNotedFolders(NotesFolder(), kFolderPrefix);
    h.Define<&SetDescription>("CoreTool", TarvAttachedFileDesc::kSetDescription);
    h.Define<&Open>("CoreTool", TarvAttachedFiles::kOpen);
    h.Define<&Close>("CoreTool", TarvAttachedFiles::kClose);
}

const HostModule module("Attached files", &Install);

} // namespace

namespace {
void NoFolder(const std::string& temp, const std::string& cause) {
    std::fprintf(stderr, "tarvix host: the temporary folder %s cannot hold the document's attached "
                         "files: %s\n",
                 temp.c_str(), cause.c_str());
}
} // namespace

void EmbedFile(TarvPDDoc doc, const std::string& name, const std::string& data) {
    PDRec(doc);
    Guard([&] { Store(Doc(doc), {{name, data}}); });
}

std::string AttachedFilesFolder(TarvPDDoc doc) {
    Attached& a = F().byDoc[doc];
    if (!a.folder.empty()) return a.folder;
    std::error_code ec;
    const std::string temp = fsys::temp_directory_path(ec).string();
    if (ec) {
        const char* named = std::getenv("TMPDIR");
        NoFolder(named && *named ? named : "/tmp", ec.message());
        return a.folder;
    }
    // Noted before it is made; a profile that cannot hold the note only costs the sweep of a
    // killed run's folder.
    const std::string notes = NotesFolder();
    if (fs::MakeFolder(notes, true) == kTarvFileOK) {
        a.lock = osutil::MakeLockedNotedFolder(temp, kFolderPrefix, notes, a.folder);
        if (a.lock >= 0) a.notes = notes;
    }
    if (a.lock < 0) a.lock = osutil::MakeLockedPrivateFolder(temp, kFolderPrefix, a.folder);
    if (a.lock < 0) NoFolder(temp, std::strerror(errno));
    return a.folder;
}

} // namespace tarv::host::pdf
