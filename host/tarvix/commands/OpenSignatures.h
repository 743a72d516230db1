// What tarvix open does with signature fields: --trust and --online as tarvix verify reads
// them, --handler sibling, and the viewer steps properties "FIELD" [legal] and validate "FIELD".
#pragma once
#include "ui/script/Script.h"

#include <string>
#include <vector>

namespace tarvix {

struct SignatureOptions {
    std::vector<std::string> trustFiles;
    bool online = false;
    std::string revisionFolder; // where a signed revision the user asks to view is written
    std::vector<std::string> trusted; // DER, read by ReadSignatureOptions
    bool sibling = false; // --handler sibling: the host's sibling signature handler too
};

// Takes --trust FILE, --handler sibling or --online at argv[i] (moving i past a value); false
// for other options.
// A missing value is answered with a complaint and status 2 in status.
bool TakeSignatureOption(int argc, char** argv, int& i, SignatureOptions& o, int& status);
// Reads the trusted certificates; answers 0 or the exit status after complaining.
int ReadSignatureOptions(SignatureOptions& o);
// Inside the bundle's run: the run's trust and network access.
void ApplySignatureOptions(const SignatureOptions& o);

// Runs a properties or validate step on the front document; answers "" or why it could not.
std::string RunSignatureStep(const tarv::host::ui::ViewerStep& step, const SignatureOptions& o);

} // namespace tarvix
