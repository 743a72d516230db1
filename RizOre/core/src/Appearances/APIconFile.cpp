// The saved-appearance file: opening with its use count and data channel, the name tree of
// appearance keys, the settings dictionary of each page, the page graphics, saving with the
// change announced, and the damaged-file dialog.
#include "RizOre/Appearances/APIconFile.h"
#include "RizOre/Appearances/APPageGraphic.h"
#include "RizOre/Appearances/APIconFile.h"
#include "CaughtFailure.h"
#include "RizOre/Appearances/APPageGraphic.h"

#include "RizOre/SigDict/SigErrors.h"

#include "CPDPage.h"
#include "CQelDoc.h"
#include "miQelUtils.h"
#include "ErrorReport.h"
#include "ErrorsFile.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "HxUtil/Base.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvUiAlert.h>

#include <cstring>

namespace {

// Keeps named appearances in one document: each entry is a key and page pair in a name array, and
// the page holds the graphic and a settings dictionary. Users bracket their work with Acquire and
// Release; the first Acquire takes the cross-holder lock and opens the document, and the last
// Release closes it and gives the lock back. Load, Store and Delete work on the open document in
// memory. Changes reach the disk only through Save, which Release does not call.
const char* const kSource = "CAPIconFile";
// Store writes a page's settings under this key and Load and GetDisplayTitle read them there, so
// another key would hide the settings of files already saved.
const char* const kSettingsKey = "ORVQ_Qvkline_IconAP";

uint32_t Id(const char* name) {
    return SigIds(name);
}

CQelObj Get(const CQelObj& d, const char* key) {
    return d.DictGet(QelAtom(key));
}

CHxText Utf8(const std::string& s) {
    return CHxText(s.data(), static_cast<int32_t>(s.size()), TextEncoding::Utf8);
}

std::string Utf8Of(const CHxText& t) {
    if (!t.Text() || t.IsEmpty()) return {};
    int32_t n = 0;
    char* b = t.GetBytes(&n, TextEncoding::Utf8);
    // The bytes are copied first, because the host's buffer is freed on the next line.
    std::string out = b && n > 0 ? std::string(b, static_cast<size_t>(n)) : std::string();
    HxUtil::HostFree(b);
    return out;
}

// The host's alert: the button set, or with second the buttons "OK" and second.
int32_t ShowAlert(const CHxText& message, uint16_t buttonSet, const CHxText* second) {
    TarvAlertRecord alert{};
    alert.size = sizeof alert;
    alert.icon = 2;
    alert.message = message.Text();
    alert.buttonSet = buttonSet;
    // Named rather than temporary: the alert keeps only its text handle, which must last until the
    // dialog returns.
    CHxText ok(static_cast<uint16_t>(Id("IDS_BUTTON_OK")));
    if (second) {
        alert.buttonSet = 0;
        // The answer is the button's number counted from 1, so OfferDelete tests for 2 to
        // recognise the second button.
        alert.buttons[0] = TarvAlertButton{1, 0, ok.Text()};
        alert.buttons[1] = TarvAlertButton{1, 0, second->Text()};
    }
    return HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ShowAlertProc>(
                                     gTarvViewHFT, TarvUiAlert::kShowAlert)(&alert));
}

int32_t Fixed(double v) {
    return APClampToFixed(v);
}

} // namespace

CHxPathName APIconFilePath() {
    CHxPathName path;
    CHxPathName folder;
    folder.SetToStandardFolder(0, TarvStandardFolder::kSecurity, true); // made when missing
    // Only the folder may be created here. The file need not exist; Open decides what to do then.
    path.SetToFileInStandardFolder(0, TarvStandardFolder::kSecurity, "appearances.tarvdata");
    return path;
}

void ThrowAppearanceFileError(const CHxPathName& path, uint32_t code, const char* file,
                              int32_t line, const HxUtil::CErr* cause) {
    file_error e(path, code, file, line);
    // The cause keeps the host's original error behind the general file message. This function
    // does not return.
    if (cause) e.SetCause(*cause);
    throw e;
}

bool AskAppearanceQuestion(const CHxText& message) {
    return ShowAlert(message, 3, nullptr) == 1;
}

// The permission bracket.

namespace {
// Each grant selector has its own return selector, and the destructor must call the one that
// matches.
constexpr unsigned kGrantFirst = 253, kReturnFirst = 254, kGrantSecond = 131, kReturnSecond = 132;
using GrantProc = void (*)(TarvPDDoc, int32_t, int32_t);
// 0 means the operation is allowed.
int32_t Ask(TarvPDDoc doc, int32_t object, int32_t operation) {
    return CPDDoc(doc).PermRequest(object, operation, nullptr);
}
} // namespace

CDocPermBracket::CDocPermBracket(TarvPDDoc doc, int32_t object, int32_t operation)
    : doc_(doc), object_(object), operation_(operation) {
    // Takes as little as it needs: nothing if the operation is already allowed, the first grant if
    // not, and the second only if the first was not enough. Each flag is set after its call
    // succeeds, so the destructor returns only what was granted.
    if (Ask(doc, object, operation) == 0) return;
    HX_HOST_CALL(kSource, HostEntry<GrantProc>(gCoreToolHFT, kGrantFirst)(doc, object, operation));
    first_ = true;
    if (Ask(doc, object, operation) == 0) return;
    HX_HOST_CALL(kSource, HostEntry<GrantProc>(gCoreToolHFT, kGrantSecond)(doc, object, operation));
    second_ = true;
}

CDocPermBracket::~CDocPermBracket() {
    try {
        if (first_)
            HX_HOST_CALL(kSource, HostEntry<GrantProc>(gCoreToolHFT, kReturnFirst)(doc_, object_,
                                                                                   operation_));
        if (second_)
            HX_HOST_CALL(kSource, HostEntry<GrantProc>(gCoreToolHFT, kReturnSecond)(doc_, object_,
                                                                                    operation_));
    } catch (...) {
        // Exceptions stop here, because one leaving a destructor, perhaps during another's
        // unwinding, would end the process.
        LogCaughtFailure(kSource, __LINE__, "returning the document permissions");
    }
}

// The file.

CAPIconFile::CAPIconFile(const CHxPathName& path) : path_(path) {
    owner.MakeEmpty();
}

CAPIconFile::~CAPIconFile() {
    try {
        // Unsaved changes are written first, while the lock is still held.
        if (IsOpen()) Close(true);
        if (locked_ && sync_) sync_->Release();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "closing the appearance file");
    }
}

void CAPIconFile::Open(bool createIfMissing) {
    if (path_.IsEmpty()) throw HxUtil::CErr(kSource, __LINE__);
    if (path_.IsFile()) {
        // Opened in a local, so doc_ changes only once the document has been accepted.
        CPDDoc d;
        try {
            d.Open(path_, 0, nullptr);
        } catch (const HxUtil::CErr& e) {
            ThrowAppearanceFileError(path_, Id("IDS_ErrFileOpen"), kSource, __LINE__, &e);
        }
        // A file the host had to rebuild is not whole: it is damaged like one that fails.
        if (d.GetFlags() & kTarvPDDocWasRepaired) {
            d.Close();
            ThrowAppearanceFileError(path_, Id("IDS_ErrFileHeader"), kSource, __LINE__, nullptr);
        }
        doc_ = d;
        return;
    }
    if (!createIfMissing) throw file_error(path_, Id("IDS_ErrFileOpen"), kSource, __LINE__);
    try {
        // The new document exists only in memory until Save writes it to path_.
        doc_.Create();
        doc_.AddRef();
        // Set after AddRef, because DropDocument takes it as the sign that there is an extra
        // reference to drop.
        created_ = true;
    } catch (const HxUtil::CErr& e) {
        if (IsOpen()) DropDocument();
        ThrowAppearanceFileError(path_, Id("IDS_ErrFileCreate"), kSource, __LINE__, &e);
    }
}

void CAPIconFile::DropDocument() {
    CPDDoc d = doc_;
    const bool created = created_;
    // The members are cleared before the host calls, so the object counts as closed even if one of
    // them throws. Unsaved changes are discarded.
    doc_ = CPDDoc();
    created_ = false;
    dirty_ = false;
    if (created) d.DropRef();
    d.Close();
}

void CAPIconFile::EndTracking() {
    if (locked_ && sync_) sync_->Release();
    // Clearing the flag makes a second call harmless, so the lock is released once.
    locked_ = false;
}

bool CAPIconFile::Acquire(bool recover, bool createIfMissing) {
    // Nested calls only count: the document is already open and locked, and neither argument
    // matters.
    if (users_ > 0) {
        ++users_;
        return true;
    }
    try {
        if (!sync_) {
            auto s = std::make_unique<CAPIconDataSync>();
            s->Attach(0);
            // Stored only after Attach has succeeded, so a failed attempt leaves sync_ null and
            // the next call starts over.
            sync_ = std::move(s);
        }
        if (!sync_->Acquire()) return false;
    } catch (const HxUtil::CErr&) {
        return false;
    }
    locked_ = true;
    try {
        // Another holder has changed the file, so the document in memory is dropped and read again
        // below.
        if (sync_->stale) {
            if (IsOpen()) DropDocument();
            sync_->stale = false;
        }
        if (!IsOpen()) {
            if (recover) {
                for (;;) {
                    try {
                        Open(createIfMissing);
                        break;
                    } catch (const HxUtil::CErr& e) {
                        // Each failure asks the user. After a deletion Open is tried again and,
                        // with createIfMissing, makes a new document; a refusal ends the loop with
                        // nothing open.
                        if (!OfferDelete(e)) break;
                    }
                }
            } else {
                Open(createIfMissing);
            }
        }
    } catch (...) {
        // A failed opening must not keep the lock, or other holders would be shut out.
        EndTracking();
        throw;
    }
    if (IsOpen()) {
        users_ = 1;
        return true;
    }
    // Reached when the user declined to delete the file; users_ is still 0, so no Release is owed.
    EndTracking();
    return false;
}

void CAPIconFile::Release() {
    if (users_ <= 0) return;
    // Only the last user closes the document; calls beyond that are ignored by the test above.
    if (--users_ > 0) return;
    try {
        CloseDocument();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "closing the appearance document");
    }
    // After the close, so that no other holder gets the lock while this one still has the document
    // open. It runs even when closing failed.
    EndTracking();
}

void CAPIconFile::CloseDocument() {
    if (!IsOpen()) return;
    // Must be read before DropDocument: on a closed file Count answers 0, and a file full of
    // appearances would be removed.
    int32_t count = Count();
    DropDocument();
    // Save refuses an empty document, so this is how deleting the last appearance takes effect on
    // disk.
    if (count == 0 && path_.IsFile()) path_.Remove();
}

bool CAPIconFile::OfferDelete(const HxUtil::CErr& error) {
    general_error ask(Id("IDS_ErrContextAPOpenAsk"), kSource, __LINE__);
    ask.SetCause(error);
    CHxText message = SigErrorText(ask);
    CHxText deleteLabel(static_cast<uint16_t>(Id("IDS_BUTTON_DeleteFile")));
    // Two consents are needed, button 2 here and then the confirmation. True means the caller may
    // try to open again.
    if (ShowAlert(message, 0, &deleteLabel) != 2) return false;
    CHxText confirm(static_cast<uint16_t>(Id("IDS_DeleteConfirm")));
    confirm.ReplaceToken("%ITEM%", CHxText(static_cast<uint16_t>(Id("IDS_DeleteAPFile"))));
    confirm.ReplaceToken("%NAME%", Utf8(path_.GetName()));
    if (!AskAppearanceQuestion(confirm)) return false;
    if (IsOpen()) DropDocument();
    if (path_.IsFile()) path_.Remove();
    return true;
}

CQelObj CAPIconFile::NamesArray(bool create) {
    // Walks Root, Names, Pages, Names. Without create it stops at the first missing level with a
    // null object; with create it adds what is missing. The array alternates keys and pages, so
    // entry 3 has its key at 6 and its page at 7.
    CQelDoc qel(doc_.GetQelDoc());
    CQelObj root = qel.GetRoot();
    CQelObj names = Get(root, "Names");
    if (names.GetType() != 6) {
        if (!create) return CQelObj();
        names = qel.NewDict(2, false);
        root.DictPut(QelAtom("Names"), names);
    }
    CQelObj tree = Get(names, "Pages");
    if (tree.GetType() != 6) {
        if (!create) return CQelObj();
        tree = qel.NewDict(2, false);
        names.DictPut(QelAtom("Pages"), tree);
    }
    CQelObj array = Get(tree, "Names");
    if (array.GetType() != 7) {
        if (!create) return CQelObj();
        array = qel.NewArray(8, false);
        tree.DictPut(QelAtom("Names"), array);
    }
    return array;
}

int32_t CAPIconFile::Count() {
    try {
        if (!IsOpen()) return 0;
        CQelObj a = NamesArray(false);
        // Two elements make an entry. A closed file, a missing array and an error all count as 0.
        return a.GetType() == 7 ? a.ArrayLength() / 2 : 0;
    } catch (...) {
        return 0;
    }
}

CQelObj CAPIconFile::PageDict(int32_t index) {
    return APPageDict(doc_, index);
}

CHxText CAPIconFile::GetName(int32_t index) {
    if (!IsOpen()) throw file_error(path_, Id("IDS_ErrIconfileNotOpen"), kSource, __LINE__);
    if (index < 0 || index >= Count())
        throw file_error(path_, Id("IDS_ErrSizeLimit"), kSource, __LINE__);
    CQelObj key = NamesArray(false).ArrayGet(2 * index);
    std::string text = Utf8Of(CHxText(key.Value(), TextEncoding::PDFText));
    // The key is a header, the owner, '=' and the name. KeyString turns '=' inside owner and name
    // into a space, so the name is what follows the separator: "...A=Blue" gives "Blue". A key
    // without '=' gives a null text.
    size_t eq = text.find('=');
    if (eq == std::string::npos) return CHxText(static_cast<TarvText>(nullptr));
    return Utf8(text.substr(eq + 1));
}

CHxText CAPIconFile::GetDisplayTitle(int32_t index) {
    // Read first, because it also checks that the file is open and the index is in range.
    CHxText name = GetName(index);
    CQelObj settings = Get(PageDict(index), kSettingsKey);
    if (settings.GetType() == 6) {
        CQelObj t = Get(settings, "DisplayTitle");
        if (t.GetType() == 5) {
            CHxText title(t.Value(), TextEncoding::PDFText);
            if (title.Text() && !title.IsEmpty()) return title;
        }
    }
    return name;
}

bool CAPIconFile::Load(CAPIconData& data, int32_t index) {
    // Set before the checks, so data.file points here even when the answer is false.
    data.file = this;
    // Entry and page share one number, so the index must be valid for both lists.
    if (!IsOpen() || index < 0 || index >= doc_.GetNumPages() || index >= Count()) return false;
    CQelObj graphic = GetPageGraphic(doc_, index);
    if (graphic.GetType() != 8) return false;
    data.graphic = graphic;
    data.name = GetName(index);
    CQelObj s = Get(PageDict(index), kSettingsKey);
    if (s.GetType() == 6) {
        // A missing key or a value that is not a boolean reads as off.
        auto flag = [&](const char* key) {
            CQelObj v = Get(s, key);
            return v.GetType() == 3 && v.GetBool() ? 1 : 0;
        };
        data.items.show[kAPName] = flag("Name");
        data.items.show[kAPDN] = flag("DN");
        data.items.show[kAPReason] = flag("Reason");
        data.items.show[kAPLocation] = flag("Location");
        data.items.show[kAPDate] = flag("Date");
        data.logo = flag("Logo");
        CQelObj dir = Get(s, "DIR");
        data.direction = dir.GetType() == 1 ? dir.GetInt() : 0;
        CQelObj nzd = Get(s, "NZD");
        data.zeroDigit = nzd.GetType() == 1 ? nzd.GetInt() : 0x30;
        // One saved flag serves all the labels; Store takes it from the name's label.
        data.items.label.fill(flag("Label"));
        CQelObj icon = Get(s, "Icon");
        // The page is known to have a graphic at this point, so a missing kind is read as Icon.
        data.kind = icon.GetType() == 4 ? icon.GetName() : HostAtom("Icon");
        CQelObj title = Get(s, "DisplayTitle");
        if (title.GetType() == 5) data.displayTitle = CHxText(title.Value(), TextEncoding::PDFText);
    }
    return true;
}

CHxText CAPIconFile::KeyString(const CHxText& name) const {
    auto part = [](const CHxText& t) {
        std::string s = Utf8Of(t);
        // Neither half may be empty. Owner "A=B" with an empty name gives the header, then "A B",
        // '=' and the "none" text.
        if (s.empty()) s = Utf8Of(CHxText(static_cast<uint16_t>(Id("IDS_NONE"))));
        for (char& c : s)
            if (c == '=') c = ' ';
        return s;
    };
    std::string key = Utf8Of(CHxText(static_cast<uint16_t>(Id("IDS_APICON_CATEGORY_HEADER"))));
    key += part(owner) + "=" + part(name);
    return Utf8(key);
}

// Writes one appearance to the document in memory, replacing entry index or appending a new one,
// and marks the document changed.
void CAPIconFile::Store(int32_t index, const CAPIconData* data) {
    if (!data || index < 0) throw HxUtil::CErr(kSource, __LINE__);
    if (!IsOpen()) throw file_error(path_, Id("IDS_ErrIconfileNotOpen"), kSource, __LINE__);
    // Held until the function returns, so it covers all the edits below.
    CDocPermBracket bracket(doc_.Doc(), 2, 1);
    CQelDoc qel(doc_.GetQelDoc());
    int32_t count = Count();
    bool hasGraphic = data->graphic.GetType() == 8;
    // The page size for an appearance without a graphic.
    double page[4] = {0, 0, 500, 150};
    double dx = 0, dy = 0;
    CQelObj frm;
    if (hasGraphic) {
        APBounds b = GetXObjectBounds(data->graphic);
        // Bounds from (10, 20) to (210, 70) give a 200 by 50 page and a shift of (-10, -20).
        dx = -b.x0, dy = -b.y0;
        page[0] = 0, page[1] = 0, page[2] = b.x1 - b.x0, page[3] = b.y1 - b.y0;
        // An object of another document cannot be referred to from this one, so it is copied; one
        // that is already here is used directly.
        frm = CQelDoc(data->graphic).Doc() == qel.Doc() ? data->graphic
                                                        : APCopyObject(data->graphic, qel);
    }
    const TarvFixedRect box{Fixed(page[0]), Fixed(page[3]), Fixed(page[2]), Fixed(page[1])};
    // An entry without its page, or a page without its entry, gets a new page.
    const bool reused = index < count && index < doc_.GetNumPages();
    const CPDPage held(reused ? doc_.AcquirePage(index)
                              : doc_.CreatePage(doc_.GetNumPages() - 1, box.left, box.top,
                                                box.right, box.bottom));
    CQelObj pageDict = held.hostPDModel_140();
    // The page takes the graphic's size, also when it held another appearance before.
    if (hasGraphic) {
        held.hostPDModel_145(box);
        held.hostPDModel_147(box);
    }
    // A reused page keeps its dictionary, and the keys below are overwritten in it.
    CQelObj s = Get(pageDict, kSettingsKey);
    if (s.GetType() != 6) {
        s = qel.NewDict(12, false);
        pageDict.DictPut(QelAtom(kSettingsKey), s);
    }
    auto put = [&](const char* key, CQelObj v) { s.DictPut(QelAtom(key), v); };
    const APTextItems& it = data->items;
    put("Name", qel.NewBoolean(it.show[kAPName] != 0, false));
    put("Date", qel.NewBoolean(it.show[kAPDate] != 0, false));
    put("Reason", qel.NewBoolean(it.show[kAPReason] != 0, false));
    put("Location", qel.NewBoolean(it.show[kAPLocation] != 0, false));
    put("DN", qel.NewBoolean(it.show[kAPDN] != 0, false));
    put("Label", qel.NewBoolean(it.label[kAPName] != 0, false));
    put("Logo", qel.NewBoolean(data->logo != 0, false));
    put("DIR", qel.NewInteger(data->direction, false));
    put("NZD", qel.NewInteger(data->zeroDigit, false));
    CHxText display = data->GetDisplayName();
    if (display.Text() && !display.IsEmpty() && data->displayTitle.Text() &&
        !data->displayTitle.IsEmpty())
        put("DisplayTitle", qel.NewString(data->displayTitle.Text(), false, false));
    else
        s.DictRemove(QelAtom("DisplayTitle"));
    put("Icon", qel.NewName(data->kind, false));
    if (hasGraphic) {
        // The page draws the graphic as "FRM", moved to the origin; it takes the drawing's
        // resources and the drawing as its contents.
        const TarvFixedMatrix place{kAPFixedOne, 0, 0, kAPFixedOne, Fixed(dx), Fixed(dy)};
        CQelObj drawing = miQelUtils::NewFormDrawing(frm, &place, nullptr);
        CQelObj drawingDict = drawing.StreamDict();
        // The resources are moved to the page, because a PDF content stream finds them in its
        // page's dictionary and not in its own.
        CQelObj res = drawingDict.DictGet(QelAtom("Resources"));
        drawingDict.DictRemove(QelAtom("Resources"));
        pageDict.DictPut(QelAtom("Resources"), res);
        pageDict.DictPut(QelAtom("Contents"), drawing);
    }
    CQelObj names = NamesArray(true);
    // An index past the end appends: 7 with three entries becomes 3, and the pair goes in at 6 and
    // 7.
    int32_t at = std::clamp(index, 0, count);
    CQelObj key = qel.NewString(KeyString(data->name).Text(), false, false);
    if (at < count) {
        names.ArrayPut(2 * at, key);
        names.ArrayPut(2 * at + 1, pageDict);
    } else {
        names.ArrayInsert(2 * at, key);
        names.ArrayInsert(2 * at + 1, pageDict);
    }
    dirty_ = true;
}

bool CAPIconFile::Delete(int32_t index) {
    if (!IsOpen()) return false;
    CDocPermBracket bracket(doc_.Doc(), 2, 3);
    // Asked again because the bracket does not promise success; a refusal stops the deletion
    // before anything has changed.
    if (doc_.PermRequest(2, 3, nullptr) != 0) throw file_error(path_, 16, kSource, __LINE__);
    if (index < 0 || index >= Count()) return false;
    CQelObj names = NamesArray(false);
    names.ArrayRemove(2 * index);
    // The same position twice: once the key is gone, the page has moved into its place.
    names.ArrayRemove(2 * index);
    // The page goes with its entry, so later entries and pages move down together and keep the
    // shared numbering that Load relies on.
    if (index < doc_.GetNumPages()) doc_.DeletePages(index, index);
    dirty_ = true;
    return true;
}

void CAPIconFile::Save() {
    // An empty document is not written; CloseDocument removes its file instead.
    if (!IsOpen() || Count() < 1 || !dirty_) return;
    try {
        doc_.Save(path_, kTarvPDSaveFull);
    } catch (const HxUtil::CErr& e) {
        // The file on disk is whole and the changes are still in memory: report the failure
        // and keep both.
        try {
            // Thrown only to be caught at once: Report is not given the error, so it is called
            // while that error is the one being handled. dirty_ stays set, and a later Save tries
            // again.
            ThrowAppearanceFileError(path_, Id("IDS_ErrFileSave"), kSource, __LINE__, &e);
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
        return;
    }
    dirty_ = false;
    // Acquire makes sync_, so a file opened through Open alone is saved without an announcement.
    if (sync_) {
        sync_->Announce(CHxText(), true);
        sync_->stale = false; // the holder that saved has the file as it is on disk
    }
}

void CAPIconFile::Close(bool save) {
    if (!IsOpen()) return;
    // Saving has to come first, since CloseDocument discards the document. The lock and the user
    // count are left to Release.
    if (save && Count() > 0) Save();
    CloseDocument();
}
