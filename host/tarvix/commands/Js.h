// tarvix js (Js.cpp).
#pragma once

namespace tarvix {

int JsCommand(int argc, char** argv);

} // namespace tarvix
