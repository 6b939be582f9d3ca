// Where the view may navigate: the page stays on the application's own pages;
// outside addresses followed by the user go to the system browser instead.
#pragma once

#include <string_view>

namespace orvane {

enum class NavigationVerdict { Allow, OpenOutside, Refuse };

// `new_window`: a request for another window (target "_blank", window.open),
// which this single-window host never grants. `followed_link`: the user
// clicked a link. Only those outside http(s) addresses are handed on (still
// subject to the open-URL check); anything a script starts is refused.
// Inside the view only the application's pages and empty frames are shown:
// "javascript:" and "blob:" addresses (the page's own blobs included) are
// refused like every other scheme.
NavigationVerdict navigation_verdict(std::string_view uri, bool new_window, bool followed_link);

}  // namespace orvane
