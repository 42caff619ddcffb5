#pragma once
// The record of orders and letters on their way to the supplier.
//
// An order is sent in two steps: its file goes to the supplier, then it
// moves from the order folder into the sent orders. A program killed in
// between leaves an order that the supplier may have and that still looks
// unsent. So the send commands note the orders they send in a small file of
// the workspace before the first step and remove it once the moves are
// done; a note that a killed run left is told to the user by the next start
// or the next send. A letter's files go the same way, each uploaded and then
// moved into the letters' archive folder: a letter killed on its way may be
// at the supplier in part, and its record names it.

#include <QString>
#include <QStringList>

class TTeller;

namespace sendrecord {

enum class Kind { Orders, Letter };

// The records' files in the workspace; the names match no mask of the
// program or the supplier.
extern const QString FileName;       // orders
extern const QString LetterFileName; // a letter

// Notes the files about to be sent; the note is on the disk when this
// returns. Throws EInOutError when it cannot be written: the send must not
// start then.
void Begin(const QStringList& files, Kind kind = Kind::Orders);
// The send has ended and its moves are done (or were refused and told).
void End(Kind kind = Kind::Orders);
// Notes left by a killed run: the orders and letter files they name that
// are still in their folder may already be with the supplier, and the user
// is told so through the teller, one warning for each kind; then the notes
// go. Returns the files named to the user.
QStringList ReportInterrupted(TTeller& teller);

} // namespace sendrecord
