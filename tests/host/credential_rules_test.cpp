#include "config/credential_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(CredentialRules, OnlyTheTwoCredentialsOfAiImportReachTheKeychain) {
  EXPECT_TRUE(check_credential_name("orvane_apikey").allowed);
  EXPECT_TRUE(check_credential_name("orvane_device").allowed);
  for (const std::string& name : std::vector<std::string>{"", "orvane_apikey ", "ORVANE_APIKEY", "orvane_model", "login",
                                 std::string("orvane_apikey\0x", 15)}) {
    const Decision d = check_credential_name(name);
    EXPECT_FALSE(d.allowed) << name;
    EXPECT_FALSE(d.error.empty());
  }
}

TEST(CredentialRules, AValueIsNonEmptyUtf8TextWithoutNulUpToTheLimit) {
  struct Case {
    std::vector<std::uint8_t> value;
    bool allowed;
    const char* what;
  };
  const std::vector<Case> cases = {
      {bytes("sk-ant-api03-abc"), true, "a key"},
      {bytes("0f8c2a4e-1b3d-4c5e-9f70-123456789abc"), true, "a device token"},
      {bytes("cl\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x8E\xBB"), true, "two-, three- and four-byte characters"},
      {std::vector<std::uint8_t>(kMaxCredentialBytes, 'a'), true, "exactly the limit"},
      {std::vector<std::uint8_t>(kMaxCredentialBytes + 1, 'a'), false, "one byte over"},
      {{}, false, "empty"},
      {bytes(std::string("sk-ant-\0tail", 12)), false, "a NUL inside"},
      {{0xC3}, false, "a cut two-byte character"},
      {{'a', 0xE2, 0x9C}, false, "a cut three-byte character at the end"},
      {{0xC0, 0xAF}, false, "an overlong form"},
      {{0xED, 0xA0, 0x80}, false, "a surrogate"},
      {{0xF4, 0x90, 0x80, 0x80}, false, "past U+10FFFF"},
      {{0x80}, false, "a lone continuation byte"},
      {{0xFF}, false, "a byte UTF-8 never uses"},
  };
  for (const Case& c : cases) EXPECT_EQ(check_credential_value(c.value).allowed, c.allowed) << c.what;
}

TEST(CredentialRules, FailureMessagesSayWhatToDoAndCarryOnlyTheKeychainsOwnWords) {
  EXPECT_EQ(keychain_failure_message(KeychainFailure::TimedOut, "ignored"),
            "The system keychain did not answer within 10 seconds \u2014 it may be locked and waiting for its password");
  EXPECT_EQ(keychain_failure_message(KeychainFailure::Locked, ""),
            "The system keychain is locked \u2014 unlock it and try again");
  EXPECT_EQ(keychain_failure_message(KeychainFailure::NoService, "org.freedesktop.secrets was not provided"),
            "No system keychain is running on this computer (Secret Service)");
  EXPECT_EQ(keychain_failure_message(KeychainFailure::Other, "Permission denied"),
            "The system keychain refused: Permission denied");
  EXPECT_EQ(keychain_failure_message(KeychainFailure::Other, ""), "The system keychain refused");
  // A long message is cut at a character boundary, never inside one.
  const std::string long_detail = std::string(159, 'x') + "\xC3\xA9" + std::string(50, 'y');
  const std::string cut = keychain_failure_message(KeychainFailure::Other, long_detail);
  EXPECT_EQ(cut, "The system keychain refused: " + std::string(159, 'x') + "\u2026");
}

}  // namespace
}  // namespace orvane
