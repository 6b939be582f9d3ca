// fs.read_text_file and fs.write_file: only on paths the user chose in a
// dialog during this run and no deny pattern covers, checked and opened as
// the kernel resolves them.
#include <glib.h>

#include <memory>
#include <string>

#include "asset_path.h"
#include "atomic_file.h"
#include "background.h"
#include "gobject_ptr.h"
#include "commands.h"
#include "dialog_folder.h"
#include "host_state.h"
#include "safe_path.h"

namespace orvane {
namespace {

struct FileResult {
  bool ok = false;
  DecodedText read;  // the file's text when reading
  HostError error;   // when not ok
};

// `path` receives the path as the kernel reaches it, which is what the
// scope checked and the only form the command may open.
bool path_in_scope(const CommandCallPtr& call, std::string& path, std::string& shown) {
  const auto argument = call->string_arg("path");
  if (!argument || argument->empty()) {
    call->reject("Command " + call->command() + " needs a path");
    return false;
  }
  const Decision decision = call->host().fs_scope->check(*argument, &path);
  if (!decision.allowed) {
    call->fail({error_code::kRefused, decision.error});
    return false;
  }
  shown = *argument;
  return true;
}

// After a session file was opened or saved, the next dialog starts in its
// folder.
void remember_session_folder(const CommandCallPtr& call, const std::string& shown) {
  if (std::string folder = session_folder_of(shown); !folder.empty()) call->host().last_session_folder = std::move(folder);
}

}  // namespace

void run_read_text_file(const CommandCallPtr& call) {
  std::string path, shown;
  if (!path_in_scope(call, path, shown)) return;
  auto result = std::make_shared<FileResult>();
  run_in_background(
      [path, shown, result] {
        std::string contents;
        if (read_resolved_file(path, kMaxReadBytes, contents, result->error)) {
          result->ok = true;
          result->read = decode_text_file(contents);
        } else {
          result->error.message = "failed to read " + shown + ": " + result->error.message;
        }
      },
      [call, shown, result] {
        if (!result->ok) return call->fail(result->error);
        remember_session_folder(call, shown);
        // The text, how it was read, and whether some of it could not be.
        call->resolve_object({
            {"text", std::move(result->read.text)},
            {"encoding", result->read.encoding},
            {"unreadable", "", result->read.unreadable, true},
        });
      });
}

void run_write_file(const CommandCallPtr& call) {
  std::string path, shown;
  if (!path_in_scope(call, path, shown)) return;
  auto bytes = call->bytes_arg("data");
  if (!bytes) {
    call->reject("Command fs.write_file needs the bytes to write");
    return;
  }
  auto result = std::make_shared<FileResult>();
  auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(*bytes));
  run_in_background(
      [path, shown, data, result] {
        // A failed write leaves the user's file as it was.
        result->ok = write_file_atomically(path, data->data(), data->size(), result->error);
        if (!result->ok) result->error.message = "failed to write " + shown + ": " + result->error.message;
      },
      [call, shown, result] {
        if (!result->ok) return call->fail(result->error);
        remember_session_folder(call, shown);
        call->resolve_null();
      });
}

}  // namespace orvane
