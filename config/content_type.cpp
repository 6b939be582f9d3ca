/*
 * Picks the content type of a served asset from its path and its first bytes. The lower-cased
 * extension is taken first, because "svg" settles the answer before the signature table is tried.
 * A matching signature then beats any other extension, and the extension table is used only when
 * no signature fits.
 */
#include "content_type.h"

#include <algorithm>
#include <cctype>

namespace orvane {
namespace {

// The prefix is a string_view so that it can hold a NUL byte; such an entry must give its length,
// or the text would end at the NUL.
struct Signature {
  std::string_view prefix;
  std::size_t offset;
  const char* type;
};

// Formats whose first bytes identify them whatever the file is called.
const Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", 0, "image/png"},
    {"\xFF\xD8\xFF", 0, "image/jpeg"},
    {"GIF87a", 0, "image/gif"},
    {"GIF89a", 0, "image/gif"},
    {"%PDF-", 0, "application/pdf"},
    {"wOFF", 0, "font/woff"},
    {"wOF2", 0, "font/woff2"},
    {"<?xml", 0, "text/xml"},
    {std::string_view("\0asm", 4), 0, "application/wasm"},
};

struct ExtensionType {
  std::string_view extension;
  const char* type;
};

const ExtensionType kExtensions[] = {
    {"html", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
    {"json", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"xml", "text/xml"},
    {"wasm", "application/wasm"},
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The extension of the last path component, or nothing when it has no dot.
bool extension_of(std::string_view path, std::string& extension) {
  // Cutting at the slash first keeps a dot in a folder name from counting: "v1.2/readme" has no
  // extension, while "name." has an empty one.
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  extension = lower(name.substr(dot + 1));
  return true;
}

}  // namespace

std::string content_type_for(std::string_view path, std::string_view bytes) {
  std::string extension;
  const bool has_extension = extension_of(path, extension);
  if (has_extension && extension == "svg") return "image/svg+xml";
  for (const auto& signature : kSignatures) {
    // The length is checked first, so content shorter than a signature just fails to match.
    if (bytes.size() >= signature.offset + signature.prefix.size() &&
        bytes.substr(signature.offset, signature.prefix.size()) == signature.prefix)
      return signature.type;
  }
  // A name without a dot gets the generic type, but one with an unlisted extension falls through
  // to text/html below.
  if (!has_extension) return "application/octet-stream";
  for (const auto& known : kExtensions) {
    if (known.extension == extension) return known.type;
  }
  return "text/html";
}

}  // namespace orvane
