// Hooks that exist only in test builds (cmake -DORVANE_TESTS=ON): forced
// failures for each fatal path, WebDriver automation, printing to a file,
// recording opened addresses instead of starting a browser and the
// navigations the view refused, the AI origins of the test run's fake
// provider, and what the file dialogs show. A release binary compiles the
// inline no-op versions below and contains none of them.
#pragma once

#include <string>

namespace orvane {

struct Host;
struct AppConfig;

#ifdef ORVANE_TEST_HOOKS
// True when ORVANE_TEST_FAULT names this point ("context-thread",
// "context-panic", "app-build", "window-setup").
bool fault_injected(const char* point);
void enable_automation(Host& host);
// ORVANE_TEST_PRINT_TO: print to this PDF without a dialog.
std::string print_to_file_target();
// ORVANE_TEST_PRINT_LIMIT_GATE: once a print run's job has gone to the
// printer, the run's time limit ends as soon as a file exists at this path
// (the test makes it), as if its time had run out; "" when not set.
std::string print_limit_gate();
// ORVANE_TEST_AUTOSAVE_DELAY_MS: each autosave write takes this much longer
// (a slow disk), so writes sent meanwhile wait.
unsigned autosave_write_delay_ms();
// ORVANE_TEST_AUTOSAVE_GATE: each autosave write waits until a file exists at
// this path (a gate the test opens), so writes sent meanwhile wait.
void wait_at_autosave_gate();
// ORVANE_TEST_OPEN_LOG: append opened addresses to this file.
std::string open_url_log();
// ORVANE_TEST_QUIT_CHECK_MS, ORVANE_TEST_QUIT_WRITE_WAIT_MS: how long the
// quit waits for the page to say whether its changes are on the disk, and
// for an autosave write still running before it decides (0: the host's own
// time-outs). A test whose page cannot answer, or whose write is held, need
// not wait for the host's.
unsigned quit_check_timeout_ms();
unsigned quit_write_wait_ms();
// ORVANE_TEST_QUIT_LOG: append what the quit does to this file, one JSON
// line each: a step it enters ({"step"}), a question it asks ({"asked",
// "text", "detail"}) and new words for the question open ({"retold", …}), so
// that a test can tell where the quit stands without waiting for time to pass.
void record_quit_event(const std::string& json_line);
// ORVANE_TEST_REFUSED_LOG: append the addresses of refused navigations to
// this file, so that a test can tell the view's answer has been given.
void record_refused_navigation(const char* uri);
// ORVANE_TEST_REPORT_PAINT: print the page's first paint as
// "orvane-first-paint-epoch-ms N" on stdout, then quit (the start-up bench).
void report_first_paint(Host& host);
// ORVANE_TEST_AI_PROVIDER, ORVANE_TEST_AI_RELAY: where the test run's fake AI
// provider and relay listen ("" for none). The policy takes them in place of
// the compiled origins; a value that is not http://127.0.0.1:<port> ends the
// host with a message.
void apply_test_ai_origins(AppConfig& config);
// Tells the page, before its scripts run, the AI origins the policy allows.
void give_page_test_settings(Host& host);
// ORVANE_TEST_DIALOG_LOG: append each file dialog, once it is on screen, to
// this file as a JSON line of its title and the labels of its accept and
// cancel buttons, as its widgets hold them.
void record_file_dialogs();
inline constexpr bool kTestBuild = true;
#else
inline bool fault_injected(const char*) { return false; }
inline void enable_automation(Host&) {}
inline std::string print_to_file_target() { return {}; }
inline std::string print_limit_gate() { return {}; }
inline unsigned autosave_write_delay_ms() { return 0; }
inline void wait_at_autosave_gate() {}
inline std::string open_url_log() { return {}; }
inline unsigned quit_check_timeout_ms() { return 0; }
inline unsigned quit_write_wait_ms() { return 0; }
inline void record_quit_event(const std::string&) {}
inline void record_refused_navigation(const char*) {}
inline void report_first_paint(Host&) {}
inline void apply_test_ai_origins(AppConfig&) {}
inline void give_page_test_settings(Host&) {}
inline void record_file_dialogs() {}
inline constexpr bool kTestBuild = false;
#endif

}  // namespace orvane
