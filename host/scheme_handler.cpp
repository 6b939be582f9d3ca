/*
 * Answers WebKit's requests for the custom scheme from the asset table in the host's context. Each
 * request becomes one lookup, whose status, body, type and headers are packed into an in-memory
 * stream and handed back in the same call. The handler gets the host as a plain pointer, so the
 * host must stay alive and at its address for as long as the web context can send requests.
 */
#include "scheme_handler.h"

#include <libsoup/soup.h>

#include "asset_path.h"
#include "gobject_ptr.h"

namespace orvane {
namespace {

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* host = static_cast<const Host*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  AssetResponse answer = serve_asset(*host->context.assets, uri ? uri : "", host->context.config.content_security_policy,
                                     &host->context.page);
  if (answer.status != 200) {
    // The body of a failed answer doubles as the log text. It goes through "%s" so that a percent
    // sign in it is not read as a format.
    g_warning("%s", answer.body.c_str());
  } else if (answer.resolved_key != "/" + lookup_path(request_path(uri ? uri : ""))) {
    g_debug("no asset for %s, answered with %s", uri, answer.resolved_key.c_str());
  }

  const gsize size = answer.body.size();
  // g_bytes_new copies the body: WebKit may read the stream after this function has returned and
  // destroyed the answer.
  const GBytesPtr bytes(g_bytes_new(answer.body.data(), size));
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  // Set as a header too: fetch() sees only the headers, not the response's
  // content type.
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(Host& host) {
  webkit_web_context_register_uri_scheme(host.web_context, kScheme, on_scheme_request, &host, nullptr);
}

}  // namespace orvane
