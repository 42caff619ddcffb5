#pragma once
// The unblock challenge that the user reads to the supplier over the
// telephone, and the key that the supplier answers with.

#include <QString>

// A new challenge "%04d-%04d-%04d-%04d" of four random numbers from 0 to 9998.
QString MakeUnblockCode();
// The key "%04d-%04d" for a challenge; the supplier's key generator computes
// the same from the challenge that the user reads out.
QString UnblockKeyForCode(const QString& code);
