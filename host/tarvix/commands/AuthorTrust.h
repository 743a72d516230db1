// tarvix author-trust (AuthorTrust.cpp).
#pragma once

namespace tarvix {

int AuthorTrustCommand(int argc, char** argv);

} // namespace tarvix
