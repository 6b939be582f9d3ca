// fs.read_text_file and fs.write_file: only on paths the user chose in a
// dialog during this run and no deny pattern covers.
#include <glib.h>

#include <memory>
#include <string>

#include "asset_path.h"
#include "atomic_file.h"
#include "background.h"
#include "gobject_ptr.h"
#include "commands.h"
#include "host_state.h"

namespace orvane {
namespace {

struct FileResult {
  bool ok = false;
  std::string text;   // the file's text when reading
  std::string error;  // when not ok
};

bool path_in_scope(const CommandCallPtr& call, std::string& path) {
  const auto argument = call->string_arg("path");
  if (!argument || argument->empty()) {
    call->reject("Command " + call->command() + " needs a path");
    return false;
  }
  const Decision decision = call->host().fs_scope->check(*argument);
  if (!decision.allowed) {
    call->reject(decision.error);
    return false;
  }
  path = *argument;
  return true;
}

}  // namespace

void run_read_text_file(const CommandCallPtr& call) {
  std::string path;
  if (!path_in_scope(call, path)) return;
  auto result = std::make_shared<FileResult>();
  run_in_background(
      [path, result] {
        GCharPtr contents;
        gsize length = 0;
        GErrorPtr error;
        if (g_file_get_contents(path.c_str(), out(contents), &length, out(error))) {
          result->ok = true;
          result->text = decode_utf8_lossy(std::string_view(contents.get(), length));
        } else {
          result->error = "failed to read " + path + ": " + error->message;
        }
      },
      [call, result] {
        if (result->ok) call->resolve_string(result->text);
        else call->reject(result->error);
      });
}

void run_write_file(const CommandCallPtr& call) {
  std::string path;
  if (!path_in_scope(call, path)) return;
  auto bytes = call->bytes_arg("data");
  if (!bytes) {
    call->reject("Command fs.write_file needs the bytes to write");
    return;
  }
  auto result = std::make_shared<FileResult>();
  auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(*bytes));
  run_in_background(
      [path, data, result] {
        // A failed write leaves the user's file as it was.
        std::string error;
        result->ok = write_file_atomically(path, data->data(), data->size(), error);
        if (!result->ok) result->error = "failed to write " + path + ": " + error;
      },
      [call, result] {
        if (result->ok) call->resolve_null();
        else call->reject(result->error);
      });
}

}  // namespace orvane
