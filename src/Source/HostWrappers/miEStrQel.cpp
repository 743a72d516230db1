// miEStr: host objects of the object layer as text.
#include "miEStr.h"

#include "miEStrHost.h"

#include <TarvFileHFT.h>

#include <vector>

using namespace estr;

namespace {

template <class F> F Qel(unsigned n) {
    return HostEntry<F>(gQelHFT, n);
}
template <class F> F Support(unsigned n) {
    return HostEntry<F>(gTarvSupportHFT, n);
}

constexpr int32_t kPiece = 1024;

// A stream's content: the first piece decides the encoding, later pieces are appended as they
// come (counted bytes: UTF-16 pieces hold zero bytes).
void ReadStream(miEStr* value, TarvQelObj stream) {
    // Opened before the try block: if opening throws, there is no stream to close. From then on
    // close runs once, either after the loop or before the rethrow.
    TarvStream in =
        Qel<TarvQel::OpenStreamProc>(TarvQel::kOpenStream)(stream, kTarvQelStreamFiltered);
    auto read = Support<TarvFiles::StreamReadProc>(TarvFiles::kStreamRead);
    auto close = [&] { Support<TarvFiles::StreamCloseProc>(TarvFiles::kStreamClose)(in); };
    try {
        std::vector<char> piece(kPiece);
        bool first = true;
        for (;;) {
            // A count of zero or less ends the loop. A stream that gives nothing at once leaves
            // the value with its former text.
            int32_t n = read(in, piece.data(), 1, kPiece);
            if (n <= 0) break;
            // Only the first piece goes through miEStrSetBytes with an encoding. Doing so for
            // later ones would replace the text read so far, and each would be taken for a text of
            // its own. With full reads, 2,500 bytes arrive as 1,024, 1,024 and 452.
            if (first)
                miEStrSetBytes(value, piece.data(), kEStrUTF16, n);
            else
                AppendBytes(value, piece.data(), n);
            first = false;
        }
    } catch (...) {
        close();
        throw;
    }
    close();
}

} // namespace

// Turns one host object into text by its type. Dictionaries and arrays give a fixed placeholder
// and their members are not visited; an unknown type leaves the text as it was.
void miEStrSetFromQelObj(miEStr* value, TarvQelObj object) {
    Call(__LINE__, [&] {
        switch (Qel<TarvQel::GetTypeProc>(TarvQel::kGetType)(object)) {
        case 0:
            miEStrAssign(value, nullptr, kEStrPDFDoc);
            break;
        case 1:
            // The cast makes the argument match %ld, whatever width the host's integer has.
            miEStrFormat(value, "%ld",
                         static_cast<long>(Qel<TarvQel::GetIntProc>(TarvQel::kGetInt)(object)));
            break;
        case 2: {
            char digits[34];
            Support<TarvSupportText::FixedToTextProc>(TarvSupportText::kFixedToText)(
                Qel<TarvQel::GetFixedProc>(TarvQel::kGetFixed)(object), digits, sizeof digits, 4);
            miEStrAssign(value, digits, kEStrPDFDoc);
            break;
        }
        case 3:
            miEStrAssign(value,
                         Qel<TarvQel::GetBoolProc>(TarvQel::kGetBool)(object) ? "true" : "false",
                         kEStrPDFDoc);
            break;
        case 4: {
            TarvAtom atom = Qel<TarvQel::GetNameProc>(TarvQel::kGetName)(object);
            const char* name =
                HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(atom);
            // An atom without a string becomes an empty text, so a null pointer does not reach
            // miEStrAssign here.
            miEStrAssign(value, name ? name : "", kEStrPDFDoc);
            break;
        }
        case 5: {
            int32_t length = 0;
            // The length is asked for separately because a string may hold zero bytes, as UTF-16
            // does, and so cannot be measured by its end. The bytes are only borrowed and are not
            // freed here.
            Qel<TarvQel::GetStringRefProc>(TarvQel::kGetStringRef)(object, &length);
            const char* bytes =
                Qel<TarvQel::GetStringRefProc>(TarvQel::kGetStringRef)(object, nullptr);
            if (length > 0)
                miEStrSetBytes(value, bytes, kEStrUTF16, length);
            else
                StoreEmpty(value, kEStrPDFDoc);
            break;
        }
        case 6:
            miEStrAssign(value, "<<dict>>", kEStrPDFDoc);
            break;
        case 7:
            miEStrAssign(value, "[array]", kEStrPDFDoc);
            break;
        case 8:
            ReadStream(value, object);
            break;
        default:
            break;
        }
        // Runs after the switch, when a stream's pieces are all joined. It concerns values that
        // ended up in encoding 2, which strings and streams can.
        LanguageEscape(value);
    });
}
