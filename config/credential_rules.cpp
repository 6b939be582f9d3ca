/*
 * Decides which credentials may go to the keychain and words its failures. The name and value
 * checks are separate and keep no state, so a caller needs both to accept before storing. Each
 * refusal carries the sentence that explains it.
 */
#include "config/credential_rules.h"

namespace orvane {

namespace {

// Decodes each sequence to its code point, since the byte pattern alone cannot show an overlong
// form. E2 82 AC gives 0x2, 0x82, then 0x20AC, which is at least kMin[2] and passes; C0 80 gives
// 0, below kMin[1], and is refused.
bool valid_utf8(const std::vector<std::uint8_t>& b) {
  std::size_t i = 0;
  while (i < b.size()) {
    const std::uint8_t c = b[i];
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= b.size() || (b[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// The cut moves back over continuation bytes so no character is split: with max 4, "abc" and a
// three-byte character (6 bytes) is cut at 3. The ellipsis comes on top of max.
std::string cut_at_char(const std::string& text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "\u2026";
}

}  // namespace

Decision check_credential_name(const std::string& name) {
  for (const char* known : kCredentialNames) {
    if (name == known) return {true, ""};
  }
  return {false, "Only the AI key and the device token are kept in the keychain"};
}

Decision check_credential_value(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return {false, "Nothing to keep in the keychain (an empty value deletes it)"};
  if (bytes.size() > kMaxCredentialBytes) return {false, "That value is too long for the keychain"};
  // NUL is valid UTF-8, so the check below would let it through.
  for (std::uint8_t b : bytes) {
    if (b == 0) return {false, "That value holds a character the keychain cannot keep"};
  }
  if (!valid_utf8(bytes)) return {false, "That value is not text the keychain can keep"};
  return {true, ""};
}

std::string keychain_failure_message(KeychainFailure kind, const std::string& detail) {
  switch (kind) {
    case KeychainFailure::TimedOut:
      return "The system keychain did not answer within " + std::to_string(kKeychainTimeoutMs / 1000) +
             " seconds \u2014 it may be locked and waiting for its password";
    case KeychainFailure::NoService:
      return "No system keychain is running on this computer (Secret Service)";
    case KeychainFailure::Locked:
      return "The system keychain is locked \u2014 unlock it and try again";
    case KeychainFailure::Other:
      break;
  }
  // Only Other gets here; the kinds above return fixed texts that leave `detail` out.
  const std::string cut = cut_at_char(detail, 160);
  return cut.empty() ? "The system keychain refused" : "The system keychain refused: " + cut;
}

}  // namespace orvane
