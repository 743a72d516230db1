// The names a command may write to: a file's name, never an empty one nor a folder's.
#include "Inputs.h"

namespace tarvix {

std::string BadOutName(const std::string& option, const std::string& value) {
    if (value.empty()) return "the value of " + option + " is empty: it names the file to write";
    if (value.back() == '/')
        return "the value of " + option + " (" + value + ") names a folder, not a file to write";
    return {};
}

} // namespace tarvix
