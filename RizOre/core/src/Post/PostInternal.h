// What the post request's files share: its address as UTF-8, text made safe for a page, and
// the auto-post page.
#pragma once
#include "RizOre/Post/URLPost.h"

#include <string>

std::string URLPostAddress(const URLPostRequest& request);
// Names, values and addresses put into a page are text, never markup: "&", "<", ">" and '"'
// become character references.
std::string PageText(const std::string& text);
// The page that posts the request's fields (hidden inputs) to its address.
std::string AutoPostPage(const URLPostRequest& request);
