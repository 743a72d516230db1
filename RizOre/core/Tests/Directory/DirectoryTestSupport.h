// Shared by the directory's tests: the layer over a profile whose address book is written by
// testdata/make_book.py from certificates that testdata/make_certs.sh made, the exported
// tables as a sibling plug-in holds them, and the PKI layer with a chain builder and the
// address book's directory provider.
#pragma once
#include "State/LayerProfile.h"

#include "CHxCab.h"

#include <HxPKI/SPI.h>

namespace HxCrypt {
class ICertCache;
}

#include <memory>
#include <string>

class DirectoryTest : public LayerProfileTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the book from its JSON entries (certificate files named "NAME.der").
    void WriteBook(const std::string& entriesJson);
    std::string BookPath() const { return (Data() / "addressbook.tarvdata").string(); }
    std::string Der(const std::string& name) const;
    std::string Pem(const std::string& name) const { return certs + "/" + name + ".pem"; }
    // Registers a chain builder (fetching issuers through the cache when one is given) and
    // the book's provider with the PKI layer.
    void StartPKI(HxCrypt::ICertCache* cache = nullptr);
    // A script of testdata.
    static std::string Script(const std::string& name);
    template <class F> F Entry(unsigned n) { return TarvEntry<F>(rizore, n); }
    // The address book's handler record with its callbacks (destroyed at the end).
    void FillRecord();

    std::string certs;
    TarvHFT rizore = nullptr;
    std::unique_ptr<HxPKI::SPI> builder;
    TarvSecurityHandlerRec rec{};
};

// The DER values of a cabinet under "0", "1", ... as bytes.
std::string CabDer(const CHxCab& cab, int32_t index);
// "fullName|email|n certificates" for each result, joined by "; ".
std::string DescribeResults(const CHxCab& results);
