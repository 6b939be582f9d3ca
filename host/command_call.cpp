/*
 * Reads the arguments of one page command from its JavaScript values and settles the promise the
 * page is waiting on. The js_ helpers convert nothing but check the type first, and
 * arguments_problem walks a whole argument tree looking for input to refuse. The resolving methods
 * end in settle and fail ends in reject; both of these set settled_, so the first answer counts
 * and later ones are ignored. If none has come by the time the call is destroyed, the destructor
 * rejects.
 */
#include "command_call.h"

#include "asset_path.h"

#include <algorithm>

namespace orvane {

std::string js_string_bytes(JSCValue* value) {
  // As bytes with their length: a C string would end at the first NUL, and
  // "/etc/passwd\0.json" would be checked and used as "/etc/passwd".
  GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
  gsize size = 0;
  // The data pointer of an empty GBytes can be null, so an empty text and a failed conversion both
  // come out as an empty string.
  const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes.get(), &size)) : nullptr;
  return data ? std::string(data, size) : std::string();
}

// A value of another type is not turned into text: the number 5 gives nullopt, not "5".
std::optional<std::string> js_string_property(JSCValue* object, const char* name) {
  if (!object || !jsc_value_is_object(object)) return std::nullopt;
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  return js_string_bytes(value.get());
}

// A missing property or one that is not an array gives nullopt, which keeps it apart from an empty
// list's 0.
std::optional<guint> js_array_length(JSCValue* object, const char* name) {
  if (!object || !jsc_value_is_object(object)) return std::nullopt;
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_array(value.get())) return std::nullopt;
  GObjectPtr<JSCValue> length_value(jsc_value_object_get_property(value.get(), "length"));
  return static_cast<guint>(jsc_value_to_double(length_value.get()));
}

namespace {

// Every string anywhere in the arguments, read whole; `budget` bounds the
// number of values looked at.
std::string argument_problem(JSCValue* value, int depth, int& budget) {
  // The budget is passed by reference and shared by the whole walk, so each value visited costs
  // one wherever it sits. An object holding two strings uses three.
  if (--budget < 0) return "too many arguments";
  if (jsc_value_is_string(value)) {
    const std::string text = js_string_bytes(value);
    return text.find('\0') == std::string::npos ? "" : "an argument contains a NUL character";
  }
  // Numbers, booleans, null and undefined hold no text and nothing to descend into.
  if (!jsc_value_is_object(value)) return "";
  // The arguments themselves are depth 0. Strings and plain values were dealt with above, so {a:
  // [{b: ["x"]}]} passes with "x" at depth 4, while an object or list in its place is refused.
  if (depth >= 4) return "arguments nested too deeply";
  if (jsc_value_is_array(value)) {
    GObjectPtr<JSCValue> length_value(jsc_value_object_get_property(value, "length"));
    const double length = jsc_value_to_double(length_value.get());
    // Compared with what is left of the budget before any entry is fetched, so a huge list costs
    // nothing to refuse. For a list directly in the arguments object, 4094 is left after counting
    // both, and 4095 entries are too many.
    if (length > budget) return "a list of " + std::to_string(static_cast<unsigned long>(length)) + " entries is longer than any command takes";
    for (guint i = 0; i < static_cast<guint>(length); ++i) {
      GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(value, i));
      std::string problem = argument_problem(item.get(), depth + 1, budget);
      if (!problem.empty()) return problem;
    }
    return "";
  }
  GStrvPtr names(jsc_value_object_enumerate_properties(value));
  for (gchar** name = names.get(); name && *name; ++name) {
    GObjectPtr<JSCValue> item(jsc_value_object_get_property(value, *name));
    std::string problem = argument_problem(item.get(), depth + 1, budget);
    if (!problem.empty()) return problem;
  }
  return "";
}

}  // namespace

std::string arguments_problem(JSCValue* args) {
  if (!args) return "";
  int budget = 4096;
  return argument_problem(args, 0, budget);
}

// Takes references of its own to the arguments and the reply, because the answer can come after
// the message handler has returned, as with work done on another thread. `args` may be null.
CommandCall::CommandCall(Host& host, std::string command, JSCValue* args, WebKitScriptMessageReply* reply)
    : host_(host), command_(std::move(command)), args_(args ? JSC_VALUE(g_object_ref(args)) : nullptr),
      reply_(webkit_script_message_reply_ref(reply)) {}

CommandCall::~CommandCall() {
  // Every promise ends settled, even when a command forgot to answer.
  if (!settled_) reject("Command " + command_ + " ended without an answer");
}

std::optional<std::string> CommandCall::string_arg(const char* name) const {
  return js_string_property(args_.get(), name);
}

// Strict: a missing value, a number or the string "true" all count as false, so a caller cannot
// tell an absent flag from one that is off.
bool CommandCall::bool_arg(const char* name) const {
  if (!args_ || !jsc_value_is_object(args_.get())) return false;
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(args_.get(), name));
  return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

std::optional<std::vector<std::uint8_t>> CommandCall::bytes_arg(const char* name) const {
  // Typed arrays reach the host as plain objects, so the host script sends
  // bytes as base64 text.
  const auto text = string_arg(name);
  if (!text) return std::nullopt;
  gsize length = 0;
  GMallocPtr<guchar> data(g_base64_decode(text->c_str(), &length));
  return std::vector<std::uint8_t>(data.get(), data.get() + length);
}

std::vector<GObjectPtr<JSCValue>> CommandCall::array_arg(const char* name, std::size_t limit) const {
  std::vector<GObjectPtr<JSCValue>> items;
  // Entries past `limit` are left out without an error: 12 entries with a limit of 10 give the
  // first 10. A caller that must refuse a longer list has to look at array_length itself. A
  // missing or wrongly typed list has length 0 and returns before the lookup below.
  const std::size_t length = std::min(array_length(name), limit);
  if (length == 0) return items;
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(args_.get(), name));
  for (guint i = 0; i < length; ++i) items.emplace_back(jsc_value_object_get_property_at_index(value.get(), i));
  return items;
}

std::size_t CommandCall::array_length(const char* name) const {
  return js_array_length(args_.get(), name).value_or(0);
}

// The reply takes a single answer, so this check protects it even where a caller has already made
// one of its own.
void CommandCall::settle(GObjectPtr<JSCValue> value) {
  if (settled_) return;
  settled_ = true;
  webkit_script_message_reply_return_value(reply_.get(), value.get());
}

void CommandCall::resolve_null() {
  if (!settled_) settle(GObjectPtr<JSCValue>(jsc_value_new_null(jsc_value_get_context(args_.get()))));
}

void CommandCall::resolve_string(const std::string& text) {
  if (settled_) return;
  // From bytes, so a text holding NUL characters arrives whole.
  const std::string valid = decode_utf8_lossy(text);
  GBytesPtr bytes(g_bytes_new(valid.data(), valid.size()));
  settle(GObjectPtr<JSCValue>(jsc_value_new_string_from_bytes(jsc_value_get_context(args_.get()), bytes.get())));
}

void CommandCall::resolve_object(const std::vector<Member>& members) {
  if (settled_) return;
  JSCContext* context = jsc_value_get_context(args_.get());
  GObjectPtr<JSCValue> object(jsc_value_new_object(context, nullptr, nullptr));
  // Each member becomes a boolean or a string, as is_flag says; `text` is not looked at for a
  // flag.
  for (const auto& member : members) {
    GObjectPtr<JSCValue> value;
    if (member.is_flag) {
      value.reset(jsc_value_new_boolean(context, member.flag));
    } else {
      const std::string valid = decode_utf8_lossy(member.text);
      GBytesPtr bytes(g_bytes_new(valid.data(), valid.size()));
      value.reset(jsc_value_new_string_from_bytes(context, bytes.get()));
    }
    jsc_value_object_set_property(object.get(), member.name, value.get());
  }
  settle(std::move(object));
}

void CommandCall::resolve_strings(const std::vector<std::string>& texts) {
  if (settled_) return;
  std::vector<std::string> valid;
  std::vector<const char*> pointers;
  for (const auto& text : texts) valid.push_back(decode_utf8_lossy(text));
  // Pointers are taken only once `valid` is complete. Adding to a vector can move its strings, and
  // a short string keeps its characters inside itself, so a pointer taken earlier could be left
  // dangling.
  for (const auto& text : valid) pointers.push_back(text.c_str());
  // The array has no length of its own; the null pointer marks its end.
  pointers.push_back(nullptr);
  settle(GObjectPtr<JSCValue>(jsc_value_new_array_from_strv(jsc_value_get_context(args_.get()), pointers.data())));
}

void CommandCall::reject(const std::string& message) {
  if (settled_) return;
  settled_ = true;
  webkit_script_message_reply_return_error_message(reply_.get(), decode_utf8_lossy(message).c_str());
}

// A rejection carries one message and nothing else, so the code and the words have to be joined
// into one text first.
void CommandCall::fail(const HostError& error) { reject(coded_error_text(error)); }

}  // namespace orvane
