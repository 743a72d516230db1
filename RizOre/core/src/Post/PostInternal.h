// What the post request's files share: its address as UTF-8, and the auto-post page.
#pragma once
#include "RizOre/URLPost.h"

#include <string>

std::string URLPostAddress(const URLPostRequest& request);
// The page that posts the request's fields (hidden inputs) to its address.
std::string AutoPostPage(const URLPostRequest& request);
