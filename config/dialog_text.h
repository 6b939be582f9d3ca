// The words of the platform's file dialogs: GTK's own and WebKitGTK's own,
// looked up in their translations by the host, so that every part of a
// dialog is in the desktop's language.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The message domains the words are looked up in.
inline constexpr const char* kGtkTextDomain = "gtk30";
inline constexpr const char* kWebKitTextDomain = "WebKitGTK-4.1";

// A button's label, mnemonic marks and all, as a plain title: "Ö_ffnen" ->
// "Öffnen", "保存(_S)" and "साठवा (_S)" -> the word alone, "__" -> "_".
std::string without_mnemonic(std::string_view label);

}  // namespace orvane
