// Owning pointers for GLib, GObject, JSC and WebKit values: the value is
// released when its owner goes out of scope, on every return path.
//
//   GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, "x"));
//   GCharPtr text(jsc_value_to_string(value.get()));
//   GErrorPtr error;
//   if (!g_file_get_contents(path, out(contents), &length, out(error))) ...
#pragma once

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace orvane {

// Calls `Release` on a non-null value (std::unique_ptr never passes null).
template <auto Release>
struct GReleaser {
  template <typename T>
  void operator()(T* value) const {
    Release(value);
  }
};

template <typename T, auto Release>
using GPtr = std::unique_ptr<T, GReleaser<Release>>;

// One reference to a GObject (widgets not yet owned by a container, JSC
// values, menus, streams, settings, ...).
template <typename T>
using GObjectPtr = GPtr<T, g_object_unref>;

// Memory from g_malloc: strings, file contents, decoded bytes.
using GCharPtr = GPtr<gchar, g_free>;
template <typename T>
using GMallocPtr = GPtr<T, g_free>;

using GErrorPtr = GPtr<GError, g_error_free>;
using GBytesPtr = GPtr<GBytes, g_bytes_unref>;
// A NULL-ended array of g_malloc'ed strings.
using GStrvPtr = GPtr<gchar*, g_strfreev>;

inline void free_string_list(GSList* list) { g_slist_free_full(list, g_free); }
// A list of g_malloc'ed strings (file names from a chooser).
using GStringListPtr = GPtr<GSList, free_string_list>;

using WebKitScriptMessageReplyPtr = GPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
using WebKitUserScriptPtr = GPtr<WebKitUserScript, webkit_user_script_unref>;
using WebKitApplicationInfoPtr = GPtr<WebKitApplicationInfo, webkit_application_info_unref>;

// Hands a C function's out parameter (T**) to an owner: the owner takes what
// the function stored once the full expression ends.
template <typename Owner>
class OutParam {
 public:
  explicit OutParam(Owner& owner) : owner_(owner) {}
  ~OutParam() { owner_.reset(raw_); }
  OutParam(const OutParam&) = delete;
  OutParam& operator=(const OutParam&) = delete;
  operator typename Owner::pointer*() { return &raw_; }

 private:
  Owner& owner_;
  typename Owner::pointer raw_ = nullptr;
};

template <typename Owner>
OutParam<Owner> out(Owner& owner) {
  return OutParam<Owner>(owner);
}

}  // namespace orvane
