#pragma once
// The order open in an order form, and the order numbers.
//
// An order is kept as one order file per consignee who orders something
// (orderfile.h has the format). TOrderBook knows which files make up the
// order of its form: those it read back or wrote itself. It is the only part
// of the program that writes or removes order files, and it keeps to these
// rules:
//  - a save writes or removes only files of its own order;
//  - a new order takes numbers that have no file in the order folder (an
//    unsent order) and that no other open order form holds; of these, a
//    number without a file in the sent-orders folder either is preferred,
//    and once every number has a sent order the numbers go on in turn over
//    the sent ones (sending the new order replaces the old sent copy); only
//    an order read back keeps the numbers it has;
//  - an order read back from the sent orders is saved into the order folder
//    under its own number, so that sending it again replaces it there and at
//    the supplier;
//  - nothing saved is removed or overwritten without the user's Yes.
//
// [Setting] of the INI file tells the send commands and the reports which
// numbers the open order holds: Custom (the first number of a new order),
// CustomLast (the last number of the open order's range), CustomOpen (the
// first number of an order read back, else 0) and CustomArc (a number that
// the order archive hands to the next order form).

#include "orders/pricelist.h"
#include "platform/outcome.h"

class TIniFile;

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// What a save asks the window that started it.
class TSaveQuestions {
public:
    virtual ~TSaveQuestions() = default;
    // Whether the saved file (its name) of the order number `number` goes,
    // its consignee (alias; empty when unknown) now ordering nothing.
    virtual bool RemoveEmptied(int number, const QString& alias, const QString& fileName) = 0;
    // The comment of the file for the consignee (alias; empty when unknown):
    // comment holds the file's present one; false keeps it.
    virtual bool Comment(const QString& alias, QString& comment) = 0;
};

class TOrderBook {
public:
    TOrderBook();
    ~TOrderBook();
    TOrderBook(const TOrderBook&) = delete;
    TOrderBook& operator=(const TOrderBook&) = delete;

    // ---- consignees -------------------------------------------------------------
    // The form's consignees by their codes ([SelClient] "P"k), slot 1 first.
    void SetConsignees(const QStringList& codes);
    int Count() const { return int(m_slots.size()); }
    // The code of the consignee whose column is slot (0-based); empty
    // beyond the form's consignees.
    QString Consignee(int slot) const
    {
        return slot >= 0 && slot < Count() ? m_slots[size_t(slot)].Code : QString();
    }

    // ---- numbers -----------------------------------------------------------------
    // The order of a form that opens. `handedOver`, when not 0, is the number
    // of an order that the archive hands over (the form has one consignee and
    // reads that order's file next); otherwise the number is [Setting]
    // Custom, or new numbers when `increment` is set or when one of the
    // numbers from Custom on that the consignees would take is in use.
    // Returns the number.
    int Open(int handedOver, bool increment);
    // Leaves the order in its files and takes the next free numbers for a
    // new, empty one; returns its number.
    int NewOrder();
    // The order's number: the first of its numbers.
    int Number() const { return m_first; }

    // ---- reading an order back ---------------------------------------------------
    // One order file as read back.
    struct File {
        QString Path;
        int Slot = 0;         // the consignee whose column takes it, 0-based
        int Number = 0;       // its order number; 0 when its name is not one of the sender's order files
        bool HasConsignee = false;
        QString Consignee;    // the record of its 3rd header line
        bool HasDays = false;
        QString Days;         // field 4 of its 5th header line
        QString Date;         // field 2 of its 6th header line
        QStringList Items;    // its item lines
        QString Comment;      // its last comment line
    };
    struct ReadBack {
        QList<File> Files;    // by number
        int Chosen = 0;       // the file the user chose
        bool Adopt = false;   // the form's one consignee becomes the file's
        bool Reopen = true;   // false: a copy for a new order
    };
    // Reads the order of a file back. Reopening takes the whole order: each
    // consignee's file goes to that consignee's column; the files of one
    // order lie in one folder, numbered one after the other in the order of
    // the form's consignees, of one date. A file of a consignee who is not
    // one of the form's is left alone, and the user is told; a form of one
    // consignee whose file is preset (`preset`) takes the file's consignee as
    // its own instead. A copy (duplicating) reads the chosen file alone into
    // the first column. A failure, with what to tell the user, when nothing
    // is read.
    TOutcome Read(const QString& path, bool reopen, bool preset, ReadBack& out);
    // When reopening, makes the order's files the form's order, all or
    // nothing: an INI file that cannot be written throws EIniFileException
    // and leaves the form's order as it was.
    void TakeFiles(const ReadBack& order);
    // Puts an order read back into the wares; TakeFiles first. The notices
    // name each line without a ware, for the user.
    TOutcome Take(const ReadBack& order, TPriceList& wares);

    // ---- saving ------------------------------------------------------------------
    // What a save did.
    struct Saved {
        int Written = 0;  // how many files were written; 0: nothing saved
        QString Comment;  // the last one's comment
        TOutcome Result;   // when nothing was saved, why, for the user
    };
    // Writes the files of the consignees who order something; with
    // askComment the window gives each file its comment. A consignee whose
    // file holds an earlier save but who now orders nothing loses the file
    // only when the window answers yes. A customer code that is not a whole
    // number throws EConvertError before anything is written.
    Saved Save(const TPriceList& wares, int days, double dollarRate, bool dollarToRubl, TSaveQuestions& questions,
               bool askComment);

    // ---- closing -----------------------------------------------------------------
    // The form closes: Custom becomes the last number a new order used,
    // CustomLast and CustomArc 0; the numbers are free for others again.
    // The keys go into ini (the form's closing writes them with its own in
    // one batch).
    void Close(TIniFile& ini);

    // ---- changes -----------------------------------------------------------------
    // Whether the quantities or the deferral days differ from what the order
    // held when it was last saved or read back.
    bool Changed(const TPriceList& wares, int days) const;
    void MarkSaved(const TPriceList& wares, int days);

    // Whether the order holds a number: one of its range or of its files,
    // until its form closes.
    bool Holds(int number) const;

private:
    struct Slot {
        QString Code;      // the consignee's code
        int Number = 0;    // the number of its file in the order; 0 none
        QString OwnPath;   // the file in the order folder that is the order's
        QString Comment;   // its file's comment
    };
    int slotOf(const File& file, const QStringList& records) const;
    void forgetFiles();
    // A new, empty order from `first` on.
    void startNewOrder(int first);
    // Writes the order's numbers to [Setting]; keys that hold them already
    // are not written again. `known`, when given, is the file as the caller
    // read it: when it holds them all, the file is not read again either.
    void publish(const TIniFile* known = nullptr) const;

    // The steps of a save, in their order. What the save works with lives
    // in orderbook.cpp.
    struct SaveWork;
    // Which file each consignee who orders something gets, under which
    // number; a failure, for the user, when a number is not free.
    TOutcome chooseFiles(SaveWork& work, const TPriceList& wares, double dollarRate, bool dollarToRubl);
    // Of the consignees who now order nothing, asks whose saved files go;
    // one without a file of the order's in the folder leaves the order.
    void askRemovals(SaveWork& work, TSaveQuestions& questions);
    // Each file's bytes, with the comment the window gives it.
    void composeFiles(SaveWork& work, TSaveQuestions& questions, bool askComment) const;
    // Writes the files and removes those that go, in one change of the
    // order folder; a failure, for the user, when nothing was changed.
    TOutcome commitFiles(SaveWork& work);
    // Under the order folder's lock: a new file whose number another
    // program saved meanwhile takes the next free one; false when none is.
    bool renumberTaken(SaveWork& work) const;
    // The order holds what the save wrote.
    void recordSaved(const SaveWork& work, Saved& saved);

    std::vector<Slot> m_slots;
    int m_first = 0;        // the order's numbers: m_first to m_last and those of its files
    int m_last = 0;
    bool m_reopened = false; // the order was read back, its numbers are its files'
    bool m_closed = false;
    size_t m_savedState = 0;
};

namespace orderbook {

// Takes the first free range of `count` numbers after the current one
// ([Setting] CustomLast when it is set and not below Custom, else Custom;
// 999 is followed by 1): no number of it has a file in the order folder or
// is held by an open order, a range without sent orders is preferred to
// one over sent orders, and a range never runs past 999; should no whole
// range be free, a single number is taken. Writes Custom = its first number, CustomLast = its last,
// CustomOpen = 0 and CustomArc = 0. `self`, when given, is the order asking.
int TakeNewNumber(int count, const TOrderBook* self = nullptr);

// The existing order files of the current range, from [Setting] CustomOpen
// (or Custom) to CustomLast, in the order folder, by number, each as the
// folder followed by its name as it is on disk. A customer code that is not
// a whole number throws EConvertError.
QStringList OrderFilesOfCurrentRange();

} // namespace orderbook
