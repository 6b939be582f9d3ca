// The commands the host carries out. Each first checks its own arguments
// (file scope, open pattern), then runs and settles the call.
#pragma once

#include "command_call.h"

namespace orvane {

void run_dialog_open(const CommandCallPtr& call);
void run_dialog_save(const CommandCallPtr& call);
void run_read_text_file(const CommandCallPtr& call);
void run_write_file(const CommandCallPtr& call);
void run_shell_open(const CommandCallPtr& call);
void run_event_listen(const CommandCallPtr& call);
void run_webview_print(const CommandCallPtr& call);
// The AI key and device token in the system keychain (credentials.cpp).
void run_secret_get(const CommandCallPtr& call);
void run_secret_set(const CommandCallPtr& call);
void run_secret_delete(const CommandCallPtr& call);
// The page's autosave, in a file of the data folder (autosave_commands.cpp).
void run_autosave_write(const CommandCallPtr& call);

}  // namespace orvane
