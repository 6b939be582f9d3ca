/*
 * Answers requests from a sorted table of brotli blobs. serve_asset turns the address into
 * candidate keys, looks each up by binary search, and takes the first whose blob can be read,
 * either from the kept copy or by decompressing it. The key that answered then decides the content
 * type and headers. The table is not changed, and a KeptAsset points into it, so it must be used
 * with the table it was made from.
 */
#include "asset_table.h"

#include <algorithm>
#include <cstring>

#include <brotli/decode.h>

#include "app_config.h"
#include "asset_path.h"
#include "content_type.h"

namespace orvane {

const AssetBlob* AssetTable::find(std::string_view key) const {
  const AssetEntry* end = entries + entry_count;
  // The search relies on the entries being sorted in string_view's byte order; a key out of place
  // could be missed. It stops at the first key not less than the wanted one, so equality is
  // checked next.
  const AssetEntry* it = std::lower_bound(entries, end, key, [](const AssetEntry& entry, std::string_view wanted) {
    return std::string_view(entry.key) < wanted;
  });
  if (it == end || std::string_view(it->key) != key || it->blob >= blob_count) return nullptr;
  return &blobs[it->blob];
}

std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  std::size_t available_in = size;
  const std::uint8_t* next_in = data;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::uint8_t buffer[1 << 16];
  // Each round empties up to 64 KiB into out. A stream that is cut short ends the loop by asking
  // for more input, which is not success and so returns nothing.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  // Trailing bytes after the end of the stream mean the blob is not what the
  // packer wrote.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

KeptAsset keep_asset(const AssetTable& table, std::string_view key) {
  KeptAsset kept;
  const AssetBlob* blob = table.find(key);
  if (!blob) return kept;
  auto bytes = brotli_decompress(blob->data, blob->size);
  if (!bytes) return kept;
  // Set only after decompression worked, so a non-null blob means that bytes is filled.
  kept.blob = blob;
  kept.bytes = std::move(*bytes);
  return kept;
}

AssetResponse serve_asset(const AssetTable& table, std::string_view uri, const std::string& content_security_policy,
                          const KeptAsset* kept) {
  AssetResponse response;
  const std::string lookup = lookup_path(request_path(uri));
  for (const auto& key : candidate_keys(lookup)) {
    const AssetBlob* blob = table.find(key);
    if (!blob) continue;
    // Compared by blob and not by key, so another key sharing the page's blob uses the kept bytes
    // too. They are copied, because the response's body is moved out of this value.
    auto bytes = kept && kept->blob == blob ? std::optional<std::string>(kept->bytes)
                                            : brotli_decompress(blob->data, blob->size);
    if (!bytes) continue;
    response.resolved_key = key;
    response.body = std::move(*bytes);
    break;
  }
  // Table keys begin with "/", so an empty resolved_key means that no candidate could be served,
  // the application page included.
  if (response.resolved_key.empty()) {
    response.status = 500;
    response.content_type = "text/plain";
    response.body = "asset not found: /" + lookup + " (and the application page could not be read)";
    response.headers.emplace_back("Content-Type", response.content_type);
    return response;
  }
  // Uses the key that answered, not the one asked for: an unknown "/no/such/page" served by the
  // application page is typed as "/index.html", gets the policy header and keeps status 200.
  response.content_type = content_type_for(response.resolved_key, response.body);
  response.headers.emplace_back("Content-Type", response.content_type);
  if (ends_with(response.resolved_key, ".html"))
    response.headers.emplace_back("Content-Security-Policy", content_security_policy);
  response.headers.emplace_back("Access-Control-Allow-Origin", kOrigin);
  return response;
}

}  // namespace orvane
