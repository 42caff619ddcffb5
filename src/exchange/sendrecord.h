#pragma once
// The record of orders on their way to the supplier.
//
// An order is sent in two steps: its file goes to the supplier, then it
// moves from the order folder into the sent orders. A program killed in
// between leaves an order that the supplier may have and that still looks
// unsent. So the send commands note the orders they send in a small file of
// the workspace before the first step and remove it once the moves are
// done; a note that a killed run left is told to the user by the next start
// or the next send.

#include <QString>
#include <QStringList>

namespace sendrecord {

// The record's file in the workspace; the name matches no mask of the
// program or the supplier.
extern const QString FileName;

// Notes the order files about to be sent; the note is on the disk when this
// returns. Throws EInOutError when it cannot be written: the send must not
// start then.
void Begin(const QStringList& orders);
// The send has ended and its moves are done (or were refused and told).
void End();
// A note left by a killed run: the orders it names that are still in their
// folder may already be with the supplier, and the user is told so; then
// the note goes. Returns the orders named to the user.
QStringList ReportInterrupted();

} // namespace sendrecord
