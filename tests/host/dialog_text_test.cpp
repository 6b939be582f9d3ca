#include <gtest/gtest.h>

#include "dialog_text.h"

namespace orvane {
namespace {

// Labels as GTK's translations of "_Save", "_Open" and "_Cancel" write them.
TEST(WithoutMnemonic, TheWordsAUserReads) {
  const struct {
    const char* label;
    const char* title;
  } cases[] = {
      {"_Save", "Save"},
      {"_Speichern", "Speichern"},
      {"Ö_ffnen", "Öffnen"},
      {"A_nnuler", "Annuler"},
      {"ا_فتح", "افتح"},
      {"保存(_S)", "保存"},
      {"开(_O)", "开"},
      {"साठवा (_S)", "साठवा"},
      {"ساتل_", "ساتل"},
      {"Open", "Open"},
      {"a__b_c", "a_bc"},
      {"(_S)", ""},
      {"keep (_Sa)", "keep (Sa)"},
      {"x(__)", "x(_)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(without_mnemonic(c.label), c.title) << c.label;
}

}  // namespace
}  // namespace orvane
