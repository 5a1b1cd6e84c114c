/*
 * Converts a three-note, eight-row song through the built program and checks the whole of
 * music.asm, one 5-byte event and two 3-byte ones, and the banner line.
 */
#include <gtest/gtest.h>

#include "run_varnel.h"

using namespace xmtest;

TEST(Smoke, WorkedExampleOfThePatternStream) {
    Module m;
    m.patterns[0].rows = 8;
    m.patterns[0].at(0, 0, note(49, 1)).at(4, 0, note(53, 1, 0x30)).at(2, 1, note(34, 3));
    TempDir dir;
    const RunOutput run = convert(dir, m);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("music.asm"),
              "\nsequence\n\t!byte $1\n\t!byte 0\n"
              "\npattern_lookup_lo\n\t!byte <ptn1\n\t!byte <ptnEnd\n"
              "\npattern_lookup_hi\n\t!byte (ptn1>>4)&$f0\n"
              "\nptn1\n"
              "\t!byte $2c, $78 + SQUARE, $1, $0 + SQUARE, $0\n"
              "\t!byte $2d, $78 + POLY4, $2\n"
              "\t!byte $5e, $38 + SQUARE, $3\n"
              "\nptnEnd\n");
    // 23 characters is the length of the expected first line, newline included.
    EXPECT_EQ(run.out.substr(0, 23), "varnel converter 0.2.0\n");
}
