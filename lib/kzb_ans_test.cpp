#include "kzb_ans.h"

#include <gtest/gtest.h>

#include <string>

namespace tx {
namespace {

TEST(KzbAns, ANSC) {
  const struct {
    int a;
    const char* after_escape;  // what follows the byte 0x1B
  } cases[] = {
      {0x00, "[0;30;40m"},     {0x07, "[0;37;40m"},     {0x01, "[0;34;40m"},
      {0x04, "[0;31;40m"},     {0x03, "[0;36;40m"},     {0x06, "[0;33;40m"},
      {0x02, "[0;32;40m"},     {0x0A, "[0;1;32;40m"},   {0x0B, "[0;1;36;40m"},
      {0x0E, "[0;1;33;40m"},   {0x0F, "[0;1;37;40m"},   {0x1F, "[0;1;37;44m"},
      {0x40, "[0;30;41m"},     {0x8E, "[0;1;5;33;40m"}, {0x80, "[0;5;30;40m"},
      {0xFF, "[0;1;5;37;47m"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ANSC(static_cast<std::uint8_t>(c.a)).view(), "\x1b" + std::string(c.after_escape))
        << c.a;
}

TEST(KzbAns, EverySequenceIs10To14Bytes) {
  for (int a = 0; a < 256; ++a) {
    const std::size_t n = ANSC(static_cast<std::uint8_t>(a)).size();
    EXPECT_GE(n, 10u) << a;
    EXPECT_LE(n, 14u) << a;
  }
}

TEST(KzbAns, NamedSequences) {
  EXPECT_EQ(ESC, "\x1b[");
  EXPECT_EQ(ANSDEF, "\x1b[0m");
  EXPECT_EQ(ANSCLR, "\x1b[2J");
  EXPECT_EQ(ANSDEL, "\x1b[K");
  EXPECT_EQ(ANSSAVE, "\x1b[s");
  EXPECT_EQ(ANSLOAD, "\x1b[u");
  EXPECT_EQ(ANSKEY, "\x1b[6n");
  EXPECT_EQ(ANSWRAPON, "\x1b[7h");
  EXPECT_EQ(ANSWRAPOFF, "\x1b[7l");
}

}  // namespace
}  // namespace tx
