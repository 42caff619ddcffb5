/*
 * Builds the unblock challenge from four random numbers. It derives the key from a challenge by
 * adding up integer quotients of the challenge's four numbers. The dialog and the supplier's
 * generator therefore reach the same key from the same challenge text.
 */
#include "unblockcode.h"

#include "app/textscan.h"
#include "settings/scrambler.h"

namespace {

// ---- the key rule -------------------------------------------------------------
// Shared with the supplier's key generator. Never print or log these.
constexpr int kFirstDivisors[4] = {3, 5, 7, 11};
constexpr int kSecondDivisors[4] = {13, 2, 9, 4};
constexpr int kFirstThreshold = 1000;
constexpr int kFirstCorrection = 1234;
// ---------------------------------------------------------------------------------

constexpr int kChallengeBound = 9999;

} // namespace

QString MakeUnblockCode()
{
    // Draws are thrown away while a fresh draw below 20 is greater than the count thrown away so
    // far, so the number skipped varies from call to call.
    for (int discarded = 0; RandomBelow(20) > discarded; ++discarded)
        RandomBelow(kChallengeBound);
    const int a = RandomBelow(kChallengeBound);
    const int b = RandomBelow(kChallengeBound);
    const int c = RandomBelow(kChallengeBound);
    const int d = RandomBelow(kChallengeBound);
    return QString::asprintf("%04d-%04d-%04d-%04d", a, b, c, d);
}

QString UnblockKeyForCode(const QString& code)
{
    // "%d-%d-%d-%d": numbers that the text does not hold count as 0.
    int n[4] = {0, 0, 0, 0};
    ScanSeparatedInts(code, QLatin1Char('-'), n, 4);
    int first = 0;
    int second = 0;
    for (int i = 0; i < 4; ++i) {
        first += n[i] / kFirstDivisors[i];
        second += n[i] / kSecondDivisors[i];
    }
    // A first sum below the threshold is raised by the correction. Both sums are printed with at
    // least four digits, and wider when they exceed 9999.
    if (first < kFirstThreshold)
        first += kFirstCorrection;
    return QString::asprintf("%04d-%04d", first, second);
}
