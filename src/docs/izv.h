#pragma once
// The summary of one notice file of the supplier, read when the notices
// archive opens, and the archive's sort order of notices.
//
// A notice file has the layout of an order file: seven header lines
// beginning with "!" (the sixth holds "order;…;notice number;notice date"),
// one item line per ware, the total line "!" + total and comment lines "."
// + text.

#include <QString>

class TTeller;

class TIzv {
public:
    static constexpr int OrderWidth = 5;
    static constexpr int NumberWidth = 5;
    static constexpr int DateWidth = 10;
    static constexpr int SumWidth = 15;
    static constexpr int CountWidth = 5;
    static constexpr int StateTextWidth = 15;

    enum { stRead = 1, stNew = 2 };

    // Reads the notice at path; archived is whether it lies in the folder of
    // read notices. A file that cannot be opened is told to the teller and
    // keeps only its path and state.
    TIzv(const QString& path, bool archived, TTeller& teller);

    // Sets the state of a notice in the archive folder (read) or in the
    // folder of new notices.
    void SetArchived(bool archived);

    QString Order;     // order number
    QString Number;    // notice number
    QString Date;      // notice date
    QString Sum;       // the text of the total line
    QString Count;     // number of item lines
    QString StateText; // "прочитано" or "новое"
    QString Path;      // the folder as configured followed by the file name
    int State = stNew;
};

// The sort order of the notices archive: newest notice date first, then the
// larger order number, then the larger notice number. Negative puts a first.
// A date that does not read in the short date format in force sorts after
// every date that does.
int IzvCompare(const TIzv* a, const TIzv* b);
int IzvCompareByOrder(const TIzv* a, const TIzv* b);
int IzvCompareByNumber(const TIzv* a, const TIzv* b);
