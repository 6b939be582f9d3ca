// One command from the page: its arguments and the promise it waits on.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gobject_ptr.h"
#include "host_error.h"

namespace orvane {

struct Host;

class CommandCall {
 public:
  CommandCall(Host& host, std::string command, JSCValue* args, WebKitScriptMessageReply* reply);
  ~CommandCall();
  CommandCall(const CommandCall&) = delete;
  CommandCall& operator=(const CommandCall&) = delete;

  Host& host() const { return host_; }
  const std::string& command() const { return command_; }

  std::optional<std::string> string_arg(const char* name) const;
  bool bool_arg(const char* name) const;
  // Bytes sent as base64 text.
  std::optional<std::vector<std::uint8_t>> bytes_arg(const char* name) const;
  // The elements of an array argument, at most `limit` of them (empty when
  // absent), and its length as sent.
  std::vector<GObjectPtr<JSCValue>> array_arg(const char* name, std::size_t limit) const;
  std::size_t array_length(const char* name) const;

  // Each call settles the page's promise once; later calls are ignored.
  void resolve_null();
  void resolve_string(const std::string& text);
  void resolve_strings(const std::vector<std::string>& texts);
  // An object of texts and flags; each text arrives whole (as resolve_string).
  struct Member {
    const char* name;
    std::string text;
    bool flag = false;
    bool is_flag = false;
  };
  void resolve_object(const std::vector<Member>& members);
  void reject(const std::string& message);
  // Rejects with a code the page decides on (see host_error.h).
  void fail(const HostError& error);

 private:
  void settle(GObjectPtr<JSCValue> value);
  Host& host_;
  std::string command_;
  GObjectPtr<JSCValue> args_;
  WebKitScriptMessageReplyPtr reply_;
  bool settled_ = false;
};

using CommandCallPtr = std::shared_ptr<CommandCall>;

// The whole text of a JS string as UTF-8, NUL characters included.
std::string js_string_bytes(JSCValue* value);

// Reads a string property of a JS object value, whole (see js_string_bytes).
std::optional<std::string> js_string_property(JSCValue* object, const char* name);

// The length of an array property, without reading its elements.
std::optional<guint> js_array_length(JSCValue* object, const char* name);

// Why the arguments of a command cannot be taken as they are, or "": a
// string holding a NUL character (its C form would be a different, shorter
// text than the one sent), or more values or nesting than any command takes.
std::string arguments_problem(JSCValue* args);

}  // namespace orvane
