#pragma once
// One order file as the order archive lists it: its number, date, total and
// item count, whether it was sent or is still being prepared, and whether
// the supplier's refusal file for it is there.

#include <QString>

class TCustom {
public:
    // Where the file lies: the sent-orders folder or the order folder.
    enum State { stSent = 1, stPrepared = 2 };

    static constexpr int NumWidth = 3;
    static constexpr int DateWidth = 10;
    static constexpr int SumWidth = 15;

    TCustom() = default;
    // The record of an order file: its number is characters 7 to 9 of the
    // file name; nothing is read yet.
    TCustom(const QString& path, int state);

    // Reads the order date (the second field of the sixth line, when that is
    // a "!" line), the total (the text of the last "!" line after the seven
    // header lines) and the number of item lines. Lines are read whole.
    // False when the file cannot be opened; the fields then stay empty.
    bool ReadFile();

    QString Num;
    QString Date;
    QString Sum;
    QString PosCount;
    QString StateText;   // "отправлен" or "подготовлен"
    QString FileName;    // full path of the order file
    int State = 0;
    bool HasOtkaz = false;
};

// The archive's order: the later date first (dates read in the process-wide
// short date format; a record whose date does not read as one comes after
// every dated record), then the larger number. Negative when a comes first,
// positive when b does, 0 when they are equal.
int CustomCompare(const TCustom& a, const TCustom& b);
// The numbers compared character by character, ASCII letters without regard
// to case: negative when a's number is the larger.
int CustomCompareByNumber(const TCustom& a, const TCustom& b);
