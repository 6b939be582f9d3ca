#include "command_call.h"

#include "asset_path.h"

namespace orvane {

std::optional<std::string> js_string_property(JSCValue* object, const char* name) {
  if (!object || !jsc_value_is_object(object)) return std::nullopt;
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (value && jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw ? raw : "";
    g_free(raw);
  }
  if (value) g_object_unref(value);
  return text;
}

CommandCall::CommandCall(Host& host, std::string command, JSCValue* args, WebKitScriptMessageReply* reply)
    : host_(host), command_(std::move(command)), args_(args ? JSC_VALUE(g_object_ref(args)) : nullptr),
      reply_(webkit_script_message_reply_ref(reply)) {}

CommandCall::~CommandCall() {
  // Every promise ends settled, even when a command forgot to answer.
  if (!settled_) reject("Command " + command_ + " ended without an answer");
  if (args_) g_object_unref(args_);
  webkit_script_message_reply_unref(reply_);
}

std::optional<std::string> CommandCall::string_arg(const char* name) const { return js_string_property(args_, name); }

bool CommandCall::bool_arg(const char* name) const {
  if (!args_ || !jsc_value_is_object(args_)) return false;
  JSCValue* value = jsc_value_object_get_property(args_, name);
  const bool result = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  return result;
}

std::optional<std::vector<std::uint8_t>> CommandCall::bytes_arg(const char* name) const {
  // Typed arrays reach the host as plain objects, so the host script sends
  // bytes as base64 text.
  const auto text = string_arg(name);
  if (!text) return std::nullopt;
  gsize length = 0;
  guchar* data = g_base64_decode(text->c_str(), &length);
  std::vector<std::uint8_t> bytes(data, data + length);
  g_free(data);
  return bytes;
}

std::vector<JSCValue*> CommandCall::array_arg(const char* name) const {
  std::vector<JSCValue*> items;
  if (!args_ || !jsc_value_is_object(args_)) return items;
  JSCValue* value = jsc_value_object_get_property(args_, name);
  if (value && jsc_value_is_array(value)) {
    JSCValue* length_value = jsc_value_object_get_property(value, "length");
    const auto length = static_cast<guint>(jsc_value_to_int32(length_value));
    g_object_unref(length_value);
    for (guint i = 0; i < length; ++i) items.push_back(jsc_value_object_get_property_at_index(value, i));
  }
  if (value) g_object_unref(value);
  return items;
}

void CommandCall::settle(JSCValue* value) {
  if (settled_) {
    g_object_unref(value);
    return;
  }
  settled_ = true;
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
}

void CommandCall::resolve_null() {
  if (!settled_) settle(jsc_value_new_null(jsc_value_get_context(args_)));
}

void CommandCall::resolve_string(const std::string& text) {
  if (settled_) return;
  // From bytes, so a text holding NUL characters arrives whole.
  const std::string valid = decode_utf8_lossy(text);
  GBytes* bytes = g_bytes_new(valid.data(), valid.size());
  settle(jsc_value_new_string_from_bytes(jsc_value_get_context(args_), bytes));
  g_bytes_unref(bytes);
}

void CommandCall::resolve_strings(const std::vector<std::string>& texts) {
  if (settled_) return;
  std::vector<std::string> valid;
  std::vector<const char*> pointers;
  for (const auto& text : texts) valid.push_back(decode_utf8_lossy(text));
  for (const auto& text : valid) pointers.push_back(text.c_str());
  pointers.push_back(nullptr);
  settle(jsc_value_new_array_from_strv(jsc_value_get_context(args_), pointers.data()));
}

void CommandCall::reject(const std::string& message) {
  if (settled_) return;
  settled_ = true;
  webkit_script_message_reply_return_error_message(reply_, decode_utf8_lossy(message).c_str());
}

}  // namespace orvane
