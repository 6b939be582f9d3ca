// One command from the page: its arguments and the promise it waits on.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gobject_ptr.h"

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
  // Each element of an array argument (empty when absent).
  std::vector<GObjectPtr<JSCValue>> array_arg(const char* name) const;

  // Each call settles the page's promise once; later calls are ignored.
  void resolve_null();
  void resolve_string(const std::string& text);
  void resolve_strings(const std::vector<std::string>& texts);
  void reject(const std::string& message);

 private:
  void settle(GObjectPtr<JSCValue> value);
  Host& host_;
  std::string command_;
  GObjectPtr<JSCValue> args_;
  WebKitScriptMessageReplyPtr reply_;
  bool settled_ = false;
};

using CommandCallPtr = std::shared_ptr<CommandCall>;

// Reads a string property of a JS object value.
std::optional<std::string> js_string_property(JSCValue* object, const char* name);

}  // namespace orvane
