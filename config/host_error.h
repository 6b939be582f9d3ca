// Why a host command failed, in a form the page can decide on: a code from a
// short fixed list, and words it may show. The page's promise is rejected
// with the text of coded_error_text; the host script turns that back into an
// Error whose `code` is the code and whose message is the words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

namespace error_code {
inline constexpr const char* kTooLarge = "too-large";          // over the read limit
inline constexpr const char* kNotFound = "not-found";          // no such file or folder
inline constexpr const char* kNoPermission = "no-permission";  // the system refused access
inline constexpr const char* kReadOnly = "read-only";          // a read-only file system
inline constexpr const char* kNoSpace = "no-space";            // the disk (or quota) is full
inline constexpr const char* kNotAFile = "not-a-file";         // a folder, device or pipe
inline constexpr const char* kRefused = "refused";             // outside what the page may reach
inline constexpr const char* kNotAFolder = "not-a-folder";     // a file where a folder should be
inline constexpr const char* kFailed = "failed";               // any other failure
inline constexpr const char* kSuperseded = "superseded";       // a newer request took this one's place
// Printing: a print already running, a printer that did not take the job or
// takes no format the pages can be written in, pages never finished, a job
// sent whose printer never said it took it (it may still print), the window
// gone before the print did.
inline constexpr const char* kBusy = "busy";
inline constexpr const char* kPrinterRefused = "printer-refused";
inline constexpr const char* kPrinterFormat = "printer-format";
inline constexpr const char* kTimedOut = "timed-out";
inline constexpr const char* kNotConfirmed = "not-confirmed";
inline constexpr const char* kWindowClosed = "window-closed";
}  // namespace error_code

struct HostError {
  std::string code = error_code::kFailed;
  std::string message;
};

// The code for a failed system call's errno.
const char* code_for_errno(int error_number);

// The rejection text the page receives for `error`.
std::string coded_error_text(const HostError& error);

// Reads a rejection text back (what the host script does); nothing for a
// text that carries no code.
std::optional<HostError> read_coded_error(std::string_view text);

}  // namespace orvane
