// secret.get, secret.set and secret.delete: the AI key and the relay's device
// token in the system keychain (Secret Service through libsecret). Every call
// is asynchronous and answered within kKeychainTimeoutMs: a locked keyring
// can wait for a password prompt forever, and the page must hear that rather
// than hang. Values are never logged; failures carry the keychain's message.
#include <libsecret/secret.h>

#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "config/credential_rules.h"
#include "gobject_ptr.h"

namespace orvane {
namespace {

const SecretSchema* credential_schema() {
  static const SecretSchema schema = {
      "app.orvane.Orvane.Credential",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

const char* credential_label(const std::string& name) {
  return name == "orvane_apikey" ? "Orvane \u2014 Anthropic API key" : "Orvane \u2014 AI import device token";
}

// One keychain call in flight: the page's call, the cancellable the time-out
// fires, and whether it did.
struct Pending {
  CommandCallPtr call;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  guint timeout_id = 0;
  bool timed_out = false;
};
using PendingPtr = std::shared_ptr<Pending>;

KeychainFailure classify(const GError* error, bool timed_out) {
  if (timed_out || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return KeychainFailure::TimedOut;
  if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) return KeychainFailure::Locked;
  if (error && error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_NO_SERVER:
        return KeychainFailure::NoService;
      default:
        break;
    }
  }
  // No session bus at all, or an address no bus can be reached at.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) {
    return KeychainFailure::NoService;
  }
  return KeychainFailure::Other;
}

void reject_failure(const PendingPtr& pending, const GError* error) {
  pending->call->reject(keychain_failure_message(classify(error, pending->timed_out), error ? error->message : ""));
}

// Starts the time-out of a call; the pending record lives until both the
// keychain's answer and the time-out are done with it.
PendingPtr start_pending(const CommandCallPtr& call) {
  auto pending = std::make_shared<Pending>();
  pending->call = call;
  auto* held = new PendingPtr(pending);
  pending->timeout_id = g_timeout_add_full(
      G_PRIORITY_DEFAULT, kKeychainTimeoutMs,
      [](gpointer data) -> gboolean {
        auto& p = *static_cast<PendingPtr*>(data);
        p->timeout_id = 0;
        p->timed_out = true;
        g_cancellable_cancel(p->cancellable.get());
        // Answered now: a keychain that never calls back must not hold the page.
        p->call->reject(keychain_failure_message(KeychainFailure::TimedOut, ""));
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<PendingPtr*>(data); });
  return pending;
}

void finish_pending(const PendingPtr& pending) {
  if (pending->timeout_id) {
    g_source_remove(pending->timeout_id);
    pending->timeout_id = 0;
  }
}

// The name argument, checked; rejects the call and answers nothing otherwise.
std::optional<std::string> credential_name(const CommandCallPtr& call) {
  const auto name = call->string_arg("name");
  const Decision decision = check_credential_name(name.value_or(""));
  if (!decision.allowed) {
    call->reject(decision.error);
    return std::nullopt;
  }
  return name;
}

// What a keychain call answers the page once the keychain has done its part:
// a text, or null.
using Answer = std::optional<std::string>;

// Completes one kind of keychain call with its libsecret *_finish function:
// false, or `error` set, when the keychain failed.
using FinishCall = bool (*)(GAsyncResult* result, GError** error, Answer* answer);

bool finish_lookup(GAsyncResult* result, GError** error, Answer* answer) {
  gchar* value = secret_password_lookup_finish(result, error);
  if (value) {
    *answer = std::string(value);
    secret_password_free(value);
  }
  return true;
}

bool finish_store(GAsyncResult* result, GError** error, Answer*) {
  return secret_password_store_finish(result, error);
}

bool finish_clear(GAsyncResult* result, GError** error, Answer*) {
  // FALSE without an error: there was nothing to delete, which is fine.
  secret_password_clear_finish(result, error);
  return true;
}

// libsecret's callback for every keychain call: takes the pending call back,
// stops its time-out, finishes the call and answers the page with the result
// or with the keychain's failure.
template <FinishCall finish>
void on_keychain_answer(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingPtr> held(static_cast<PendingPtr*>(data));
  const PendingPtr& p = *held;
  finish_pending(p);
  GError* error = nullptr;
  Answer answer;
  const bool done = finish(result, &error, &answer);
  if (!done || error) {
    reject_failure(p, error);
    if (error) g_error_free(error);
  } else if (answer) {
    p->call->resolve_string(*answer);
  } else {
    p->call->resolve_null();
  }
}

}  // namespace

void run_secret_get(const CommandCallPtr& call) {
  const auto name = credential_name(call);
  if (!name) return;
  const PendingPtr pending = start_pending(call);
  secret_password_lookup(credential_schema(), pending->cancellable.get(), on_keychain_answer<finish_lookup>,
                         new PendingPtr(pending), "name", name->c_str(), nullptr);
}

void run_secret_set(const CommandCallPtr& call) {
  const auto name = credential_name(call);
  if (!name) return;
  // Sent as base64 of the UTF-8 bytes, so a NUL cannot cut the value short
  // unnoticed.
  const auto bytes = call->bytes_arg("value");
  const Decision decision = check_credential_value(bytes.value_or(std::vector<std::uint8_t>{}));
  if (!decision.allowed) {
    call->reject(decision.error);
    return;
  }
  const std::string value(bytes->begin(), bytes->end());
  const PendingPtr pending = start_pending(call);
  secret_password_store(credential_schema(), SECRET_COLLECTION_DEFAULT, credential_label(*name), value.c_str(),
                        pending->cancellable.get(), on_keychain_answer<finish_store>, new PendingPtr(pending), "name",
                        name->c_str(), nullptr);
}

void run_secret_delete(const CommandCallPtr& call) {
  const auto name = credential_name(call);
  if (!name) return;
  const PendingPtr pending = start_pending(call);
  secret_password_clear(credential_schema(), pending->cancellable.get(), on_keychain_answer<finish_clear>,
                        new PendingPtr(pending), "name", name->c_str(), nullptr);
}

}  // namespace orvane
