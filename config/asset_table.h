// The web document compiled into the executable: brotli blobs under path keys.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

struct AssetBlob {
  const unsigned char* data;
  std::size_t size;
};

struct AssetEntry {
  const char* key;   // begins with "/", matched exactly
  std::size_t blob;  // index into the blob list; keys may share a blob
};

struct AssetTable {
  const AssetEntry* entries;  // sorted by key
  std::size_t entry_count;
  const AssetBlob* blobs;
  std::size_t blob_count;

  const AssetBlob* find(std::string_view key) const;
};

// The table generated at build time from the web output of the build's kind
// (dist/web or dist/web-test).
const AssetTable& embedded_asset_table();

// Decompresses a whole brotli stream; nothing when it is not one.
std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size);

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string resolved_key;  // the key that answered; empty on failure
};

// One blob of the table kept decompressed. The application page is kept
// this way: it answers the first request of every start and every unknown
// address, and decompressing its half megabyte takes about 10 ms.
struct KeptAsset {
  const AssetBlob* blob = nullptr;  // nothing kept when null
  std::string bytes;
};

// Decompresses the blob of `key` once; blob is null when the table has no
// such key or the blob does not decompress.
KeptAsset keep_asset(const AssetTable& table, std::string_view key);

// Answers one request address from the table: resolves the path with its
// fallbacks, decompresses (except the blob `kept` holds, answered from its
// bytes), and attaches the policy to HTML pages. A blob that does not
// decompress counts as absent.
AssetResponse serve_asset(const AssetTable& table, std::string_view uri, const std::string& content_security_policy,
                          const KeptAsset* kept = nullptr);

}  // namespace orvane
