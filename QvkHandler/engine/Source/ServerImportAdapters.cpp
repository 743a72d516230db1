#include "QvkHandler/ServerImportAdapters.h"

#include "ServerImportClients.h"

#include "FDFImport.h"
#include "StringTable.h"

#include <memory>
#include <string>
#include <vector>

namespace QvkHandler {
namespace {

// The opened FDF as the handler's clients read it.
class FDFServerData : public IFDFServerData {
public:
    explicit FDFServerData(const CFDFData& fdf) : fdf_(fdf) {}
    int32_t EntryCount(const char* kind) const override { return fdf_.CountOf(kind); }
    CHxCab Data(const char* kind) const override { return fdf_.DataOf(kind); }

private:
    const CFDFData& fdf_;
};

class NamedItem : public IFDFImportItem {
public:
    explicit NamedItem(const CHxText& name) : name_(name) {}
    CHxText GetName() const override { return name_; }

private:
    CHxText name_;
};

// A handler client behind the bridge's interface.  The FDF the client reads stays the
// caller's; the view of it lives until the next read.
class ImportClientAdapter : public IFDFImportClient {
public:
    explicit ImportClientAdapter(std::unique_ptr<ServerImportClient> client)
        : client_(std::move(client)) {}

    bool CanImport(const CFDFData& fdf) override { return client_->Accepts(FDFServerData(fdf)); }
    bool IsImportAllowed(const CFDFData& fdf) override {
        return client_->CanImport(FDFServerData(fdf));
    }
    void ReadItems(const CFDFData& fdf) override {
        data_ = std::make_unique<FDFServerData>(fdf);
        client_->Load(*data_);
        Rename();
    }
    bool HasItems() const override { return client_->CanFinish(); }
    CHxText GetContentsText() const override { return Text(client_->ContentsText()); }
    CHxText GetListCaption() const override { return Text(client_->ListLabel()); }
    const char* GetIconName() const override { return client_->IconName(); }
    bool ShowsList() const override { return client_->ShowsList(); }
    void RemoveItem(size_t index) override {
        client_->Remove(index);
        Rename();
    }
    size_t ItemCount() const override { return names_.size(); }
    const IFDFImportItem& Item(size_t index) const override { return names_.at(index); }
    bool HasDetails() const override { return client_->HasDetails(); }
    bool CanShowDetails(size_t index) const override { return client_->DetailsEnabled(index); }
    CHxText GetDetailsLabel() const override { return CHxText(static_cast<TarvText>(nullptr)); }
    void ShowDetails(size_t index) override { client_->DetailsAction(index); }
    bool Import(std::vector<CHxText>& log) override {
        std::vector<std::string> lines;
        const int32_t imported = client_->Import(lines);
        for (const std::string& line : lines)
            log.emplace_back(line.c_str(), TextEncoding::PDFText);
        return imported != 0;
    }

private:
    static CHxText Text(const char* key) {
        return CHxText(static_cast<uint16_t>(StringTableNumber(key)));
    }
    void Rename() {
        names_.clear();
        for (const ServerImportItem& item : client_->Items())
            names_.emplace_back(item.display);
    }

    std::unique_ptr<ServerImportClient> client_;
    std::unique_ptr<FDFServerData> data_;
    std::vector<NamedItem> names_;
};

IFDFImportClient* NewTimeStampClient() {
    return new ImportClientAdapter(std::make_unique<TimeStampImportClient>());
}
IFDFImportClient* NewSigningServerClient() {
    return new ImportClientAdapter(std::make_unique<SigningServerImportClient>());
}

} // namespace

void InstallServerImportClients() {
    SetServerImportClientFactories(&NewTimeStampClient, &NewSigningServerClient);
}

} // namespace QvkHandler
