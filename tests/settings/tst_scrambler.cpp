// The scrambled form of stored passwords and the unblock challenge and key.

#include "app/unblockcode.h"
#include "settings/scrambler.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The stored form: twenty bytes as forty upper-case hexadecimal digits, two per byte.
const QRegularExpression kStoredForm(QStringLiteral("^[0-9A-F]{40}$"));

// Characters 2i and 2i+1 make byte i, so byte 11 is characters 22 and 23; a pair that is not
// hexadecimal, or missing from a short text, gives 0, the value toInt returns on failure.
QList<int> blockOf(const QString& stored)
{
    QList<int> bytes;
    for (int i = 0; i < 20; ++i)
        bytes << stored.mid(2 * i, 2).toInt(nullptr, 16);
    return bytes;
}

// The inverse of blockOf, so an edited block goes back to UnscramblePassword in the form it reads;
// callers keep each byte in 0..255.
QString storedOf(const QList<int>& bytes)
{
    QString out;
    for (int b : bytes)
        out += QString::asprintf("%02X", b);
    return out;
}

} // namespace

class TestScrambler : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void roundTrip_data();
    void roundTrip();
    void layout_data();
    void layout();
    void sameValueStoredDifferently();
    void lowerCaseDigits();
    void foreignStoredTexts_data();
    void foreignStoredTexts();
    void randomBelow();
    void unblockChallengeAndKey();
};

void TestScrambler::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("3 characters") << "abc" << "abc";
    QTest::newRow("12 characters, walk starts at 0") << "Пароль-12345" << "Пароль-12345";
    QTest::newRow("13 characters, walk starts at 1") << "Secret pass 1" << "Secret pass 1";
    QTest::newRow("19 characters, start skips the length byte") << "ЁжикВТумане1234567!" << "ЁжикВТумане1234567!";
    // Only 19 characters fit the block, so a longer value reads back cut to its first 19.
    QTest::newRow("25 characters keep their first 19") << "abcdefghijklmnopqrstuvwxy" << "abcdefghijklmnopqrs";
    QTest::newRow("bytes that wrap around 255") << QString("\u044F\u00A0\u044F~ ") << QString("\u044F\u00A0\u044F~ ");
}

void TestScrambler::roundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    // Kept to show afterwards that scrambling leaves the caller's string unchanged.
    const QString original = value;
    const QString stored = ScramblePassword(value);
    QVERIFY2(kStoredForm.match(stored).hasMatch(), qPrintable(stored));
    QCOMPARE(value, original);
    QCOMPARE(UnscramblePassword(stored), readBack);
}

// Only the length byte and the walked positions carry the value; every other
// position is filler from 32 to 254 that can change without effect.
void TestScrambler::layout_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("used");
    QTest::newRow("0") << 0 << QList<int>{};
    QTest::newRow("3") << 3 << QList<int>{11, 12, 13};
    QTest::newRow("12") << 12 << QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
    QTest::newRow("13") << 13 << QList<int>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14};
    QTest::newRow("19") << 19 << QList<int>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 1, 2, 3, 4, 5, 6};
}

void TestScrambler::layout()
{
    QFETCH(int, length);
    QFETCH(QList<int>, used);
    // A prefix of 19 distinct letters, so the value has exactly the row's length.
    const QString value = QString("zyxwvutsrqponmlkjih").left(length);
    // The stored form differs from call to call, so twenty runs check the layout against twenty
    // fillers rather than one.
    for (int run = 0; run < 20; ++run) {
        const QString stored = ScramblePassword(value);
        const QList<int> block = blockOf(stored);
        for (int pos = 0; pos < 20; ++pos) {
            // Byte 7 is the length byte, checked below, since a single step there may leave the
            // text unchanged.
            if (pos == 7)
                continue;
            QList<int> changed = block;
            // Raising a byte by one, 255 wrapping to 0, must change the decoded text exactly at
            // the positions the row lists.
            changed[pos] = (changed[pos] + 1) % 256;
            const bool carries = UnscramblePassword(storedOf(changed)) != value;
            QVERIFY2(carries == used.contains(pos), qPrintable(QString("position %1").arg(pos)));
            if (!carries)
                QVERIFY2(block[pos] >= 32 && block[pos] <= 254, qPrintable(stored));
        }
        // The length byte carries the value too. (One changed length can read
        // back the same text when its extra character decodes to a NUL, which
        // ends the text; not every other length can.)
        bool lengthCarries = false;
        // Up to nineteen shifts of the length byte are tried; one that changes the text is enough.
        for (int delta = 1; delta < 20 && !lengthCarries; ++delta) {
            QList<int> changed = block;
            changed[7] = (changed[7] + delta) % 256;
            lengthCarries = UnscramblePassword(storedOf(changed)) != value;
        }
        QVERIFY(lengthCarries);
    }
    // The walk takes the characters in order.
    if (length >= 2) {
        // Raising the first walked byte by one must raise only the first character's code by one,
        // so the walk puts character 0 at used[0]: byte 0 for length 12, byte 11 for length 3.
        QList<int> block = blockOf(ScramblePassword(value));
        block[used[0]] = (block[used[0]] + 1) % 256;
        const QString read = UnscramblePassword(storedOf(block));
        QCOMPARE(read.mid(1), value.mid(1));
        QCOMPARE(read.at(0).unicode(), value.at(0).unicode() + 1);
    }
}

void TestScrambler::sameValueStoredDifferently()
{
    // Five scrambles of one value must give five distinct stored forms that all read back; even
    // two scrambles of an empty value differ.
    QSet<QString> forms;
    for (int i = 0; i < 5; ++i) {
        const QString stored = ScramblePassword("secret");
        QCOMPARE(UnscramblePassword(stored), QString("secret"));
        forms << stored;
    }
    QCOMPARE(forms.size(), 5);
    QVERIFY(ScramblePassword("") != ScramblePassword(""));
}

void TestScrambler::lowerCaseDigits()
{
    const QString stored = ScramblePassword("Кассир-2");
    // The stored form must hold a letter digit, so lower-casing really alters it and the reader
    // has to accept either case.
    QVERIFY(stored.contains(QRegularExpression("[A-F]")));
    QCOMPARE(UnscramblePassword(stored.toLower()), QString("Кассир-2"));
}

void TestScrambler::foreignStoredTexts_data()
{
    // A fresh scramble of abc is the base for the damaged rows below.
    const QString valid = ScramblePassword("abc");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("the INI default slash") << "/" << "";
    QTest::newRow("plain text") << "password" << "";
    QTest::newRow("forty non-hexadecimal characters") << QString(40, 'Z') << "";
    QTest::newRow("forty zeros") << QString(40, '0') << "";
    // Fourteen characters hold only bytes 0 to 6, so the text ends before the length byte at byte
    // 7.
    QTest::newRow("cut before the length byte") << valid.left(14) << "";
    // A forty-first character has no partner and is not read.
    QTest::newRow("odd trailing character ignored") << valid + "7" << "abc";
    // A length byte that the scrambler never writes.
    QList<int> block = blockOf(valid);
    // Adding 40 to the length byte, mod 256, gives a length the scrambler never writes, and the
    // text reads back as empty.
    block[7] = (block[7] + 40) % 256;
    QTest::newRow("length beyond 19") << storedOf(block) << "";
    // A pair with one hexadecimal digit is no number: it counts as 0.
    QList<int> zeroed = blockOf(valid);
    // Characters 22 and 23 are byte 11, so replacing them by BZ must read back as the block with
    // byte 11 set to 0 does.
    zeroed[11] = 0;
    QTest::newRow("damaged pair") << valid.left(22) + "BZ" + valid.mid(24) << UnscramblePassword(storedOf(zeroed));
}

void TestScrambler::foreignStoredTexts()
{
    QFETCH(QString, stored);
    QFETCH(QString, value);
    QCOMPARE(UnscramblePassword(stored), value);
}

void TestScrambler::randomBelow()
{
    // With bounds 0 and 1 the only answer is 0.
    QCOMPARE(RandomBelow(0), 0);
    QCOMPARE(RandomBelow(1), 0);
    QSet<int> seen;
    // Two thousand draws below 7 must all lie in 0..6 and hit each of the seven values.
    for (int i = 0; i < 2000; ++i) {
        const int r = RandomBelow(7);
        QVERIFY(r >= 0 && r < 7);
        seen << r;
    }
    QCOMPARE(seen.size(), 7);
}

void TestScrambler::unblockChallengeAndKey()
{
    // The challenge is four groups of four digits, each at most 9998, and its key two groups of
    // four.
    const QRegularExpression challenge("^\\d{4}-\\d{4}-\\d{4}-\\d{4}$");
    const QRegularExpression key("^\\d{4}-\\d{4}$");
    QSet<QString> codes;
    QSet<QString> keys;
    for (int i = 0; i < 20; ++i) {
        const QString code = MakeUnblockCode();
        QVERIFY2(challenge.match(code).hasMatch(), qPrintable(code));
        for (const QString& n : code.split('-'))
            QVERIFY(n.toInt() <= 9998);
        const QString k = UnblockKeyForCode(code);
        QVERIFY2(key.match(k).hasMatch(), qPrintable(k));
        // The key depends only on the code: asking again gives the same key.
        QCOMPARE(UnblockKeyForCode(code), k);
        codes << code;
        keys << k;
    }
    // Twenty codes and their keys must not all be the same.
    QVERIFY(codes.size() > 1);
    QVERIFY(keys.size() > 1);
    // The lowest and highest groups still yield a well-formed key.
    QVERIFY(key.match(UnblockKeyForCode("0000-0000-0000-0000")).hasMatch());
    QVERIFY(key.match(UnblockKeyForCode("9998-9998-9998-9998")).hasMatch());
}

PELMAR_TEST_MAIN(TestScrambler)
#include "tst_scrambler.moc"
