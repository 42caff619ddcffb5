#pragma once
// The scrambled form in which passwords and the FTP root folders are kept in
// the INI file: 40 hexadecimal digits that hide the value's length and differ
// every time the same value is stored.
//
// This is obfuscation, not encryption: it keeps a password from being read
// over the user's shoulder, and every installation and the supplier's
// settings files must share the same key to read each other's values.

#include <QString>

#include <array>

// Room of a scrambled block, and the longest value it holds.
inline constexpr int kScrambleBlock = 20;
inline constexpr int kScrambleMaxLength = 19;

// The stored form of a value (40 upper-case hexadecimal digits). Only the
// first 19 characters are kept; a character that Windows-1251 cannot hold is
// kept as "?".
QString ScramblePassword(const QString& text);
// The value of a stored form. An empty, short or foreign text reads as far as
// it goes (unreadable digit pairs count as 0) and usually as the empty value.
QString UnscramblePassword(const QString& stored);
// The key table of the scrambler.
const std::array<unsigned char, kScrambleBlock>& BuildScrambleKey();

// A pseudo-random integer from 0 to n - 1 (0 when n is 0 or less). The
// generator yields 0 to 32767 and is seeded once per run from the clock
// before its first draw.
int RandomBelow(int n);
