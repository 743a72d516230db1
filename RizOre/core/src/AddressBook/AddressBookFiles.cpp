// The book's file: its modified mark and the keeping aside of a file that could not be read;
// and the book's file operations that the layer's loading and migration run over, installed by
// the bundle.
#include "RizOre/AddressBook/CQvkAddressBook.h"

#include "RizOre/SigDict/SigErrors.h"
#include "CaughtFailure.h"
#include "GlobalFiles.h"

#include "ErrorsFile.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvUiAlert.h>

#include <osutil/FileStamp.h>

#include <ctime>
#include <string>

namespace {

const char* const kSource = "CABUserFile";
constexpr uint32_t kErrFileSave = 2036;

// yyyymmddThhmmssZ of now.
std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// The user learns which file holds the trusted identities that could not be read.
void TellKeptAside(const CHxPathName& kept) {
    CHxText message(static_cast<uint16_t>(SigIds("IDS_AddressBookKeptAside")));
    CHxText where = CHxText::Adopt(kept.GetText(0));
    message.ReplaceToken("%sFILE%", where);
    CHxText ok(static_cast<uint16_t>(SigIds("IDS_BUTTON_OK")));
    TarvAlertRecord alert{};
    alert.size = sizeof alert;
    alert.icon = 2;
    alert.message = message.Text();
    alert.buttons[0] = TarvAlertButton{1, 0, ok.Text()};
    HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ShowAlertProc>(gTarvViewHFT,
                                                                TarvUiAlert::kShowAlert)(&alert));
}

class BookFiles : public IAddressBookFiles {
public:
    void UpgradeDataVersion(const CHxPathName& path) override {
        EndLoading();
        std::unique_ptr<CQvkAddressBook> book = CQvkAddressBook::Open(path, true);
        book->UpgradeFromV1();
        book->SaveIfModified();
        // The loading opens the same book next: it gets this one, the file read once.
        keptFile_ = path.PlatformPath();
        keptStamp_ = osutil::StampOf(keptFile_);
        kept_ = std::move(book);
    }
    void CopyEntries(const CHxPathName& from, const CHxPathName& into) override {
        EndLoading();
        std::unique_ptr<CQvkAddressBook> source = CQvkAddressBook::Open(from, false);
        std::unique_ptr<CQvkAddressBook> book = CQvkAddressBook::Open(into, true);
        CQvkAddressBook::CopyEntries(*book, *source);
    }
    std::unique_ptr<IQvkAddressBook> Open(const CHxPathName& path) override {
        std::unique_ptr<CQvkAddressBook> kept = std::move(kept_);
        if (kept && path.PlatformPath() == keptFile_ && osutil::StampOf(keptFile_) == keptStamp_)
            return kept;
        kept.reset();
        return CQvkAddressBook::Open(path, true);
    }
    void EndLoading() override { kept_.reset(); }

private:
    std::unique_ptr<CQvkAddressBook> kept_;
    std::string keptFile_;
    osutil::FileStamp keptStamp_;
};

} // namespace

CQvkAddressBook::CABUserFile::~CABUserFile() {
    // Here, while this class's BeforeWrite is still the one that runs.
    CloseLogged();
}

void CQvkAddressBook::CABUserFile::Save() {
    CUserFile::Save();
    modified_ = false;
}

void CQvkAddressBook::CABUserFile::MarkDirty() {
    modified_ = true;
    CUserFile::MarkDirty();
}

void CQvkAddressBook::CABUserFile::BeforeWrite() {
    if (!keepAside_) return;
    if (!Path().IsFile()) {
        keepAside_ = false;
        return;
    }
    // A name of its own: an earlier unreadable file of the same second is kept too.
    std::string base = Path().GetName() + ".unreadable-" + UtcStamp();
    std::string name = base;
    CHxPathName kept = Path().GetParent();
    kept.AppendName(name.c_str());
    for (int n = 1; kept.IsFile(); ++n) {
        name = base + "-" + std::to_string(n);
        kept = Path().GetParent();
        kept.AppendName(name.c_str());
    }
    // Without the copy the file is not replaced.
    if (!CopyUserFile(Path(), kept)) throw file_error(Path(), kErrFileSave, nullptr, 0);
    keepAside_ = false;
    keptAs_ = name;
    try {
        TellKeptAside(kept);
    } catch (...) {
        // The file is kept whether or not the user could be told.
        LogCaughtFailure(kSource, __LINE__, "telling that the address book was kept aside");
    }
}

void InstallAddressBook() {
    static BookFiles files;
    SetAddressBookFiles(&files);
}
