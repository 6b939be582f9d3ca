// The rules of the keychain commands, without GTK: which credentials the page
// may keep in the system keychain, what a value may hold, how long the host
// waits for the keychain, and what the page is told when it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/permissions.h"

namespace orvane {

// The two credentials of AI import: the user's own key and the relay's
// device token. No other name reaches the keychain.
inline constexpr const char* kCredentialNames[] = {"orvane_apikey", "orvane_device"};
inline constexpr std::size_t kMaxCredentialBytes = 4096;
// A locked keychain may wait for a password prompt forever; the page is
// answered after this long whatever happens.
inline constexpr unsigned kKeychainTimeoutMs = 10000;

Decision check_credential_name(const std::string& name);

// A value to store: 1 to kMaxCredentialBytes bytes of UTF-8 without NUL.
Decision check_credential_value(const std::vector<std::uint8_t>& bytes);

enum class KeychainFailure {
  TimedOut,   // no answer within kKeychainTimeoutMs
  NoService,  // no Secret Service on the session bus
  Locked,     // the keyring is locked and was not unlocked
  Other,
};

// The text the page shows. `detail` (the keychain's own message, never a
// secret) is added to Other only, cut to 160 bytes at a character boundary.
std::string keychain_failure_message(KeychainFailure kind, const std::string& detail);

}  // namespace orvane
