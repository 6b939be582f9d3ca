#include "dialog_text.h"

namespace orvane {

std::string without_mnemonic(std::string_view label) {
  std::string text;
  text.reserve(label.size());
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c != '_') {
      text += c;
      continue;
    }
    if (i + 1 < label.size() && label[i + 1] == '_') {
      text += '_';
      ++i;
      continue;
    }
    // Where a language's letters cannot carry the mark, the key follows the
    // word in brackets, "(_S)": the brackets go with it, and the space before.
    if (!text.empty() && text.back() == '(' && i + 2 < label.size() && label[i + 2] == ')' &&
        label[i + 1] != '_') {
      text.pop_back();
      if (!text.empty() && text.back() == ' ') text.pop_back();
      i += 2;
    }
    // Otherwise the mark alone goes, the letter it marks stays.
  }
  return text;
}

}  // namespace orvane
