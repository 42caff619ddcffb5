#pragma once
// One send of orders to the supplier, whatever the road (a folder, FTP or
// e-mail): the orders chosen, held and moved into the sent orders.
//
// Two programs may share one order folder (two workspaces of a buyer on a
// share). A send holds the order folder's lock from the moment its orders
// are chosen until they are in the sent orders, as every change of that
// folder does (a save, a delete), so that the other program's changes wait
// for it. The chosen orders are judged under the lock: one that is no
// longer in its folder (the other program has sent it) is left out, and
// nobody is told. Each remaining order's file is noted (where it lies on
// the disk, its size, its time and its bytes). Once the road has put the
// order at the supplier and checked it there, the order goes into the sent
// orders only when the file in the order folder is still the one noted; one
// that changed meanwhile stays to be sent again, and the user is told; one
// that is gone counts as sent (another program moved it) and the copy at
// the supplier stays.
//
// While a send runs, every road's last step for a sent file
// (FinishSentFile) asks it about the files it holds.

#include "platform/outcome.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace workspacelock {
class TFolderLock;
}

class TOrderSend {
public:
    // Takes the order folder's lock, waiting for another program's change
    // of the folder as a change does, and judges the chosen files under it.
    explicit TOrderSend(const QStringList& chosen);
    ~TOrderSend();
    TOrderSend(const TOrderSend&) = delete;
    TOrderSend& operator=(const TOrderSend&) = delete;

    // Whether the send may go on; otherwise Refusal() tells the user why
    // (the folder busy and the wait given up, or not there).
    bool Started() const { return m_refusal.Ok(); }
    const TOutcome& Refusal() const { return m_refusal; }
    // The chosen orders still in their folder, in the order chosen: what
    // goes to the supplier.
    const QStringList& Orders() const { return m_orders; }

    // The send under way, or none.
    static TOrderSend* Active();
    // Whether the file is one of this send's orders.
    bool Holds(const QString& file) const;

    // What became of an order that reached the supplier.
    enum class End {
        Archived, // moved into the sent orders
        Gone,     // no longer in its folder: another program sent it
        Changed,  // the file changed since it was noted: it stays, to be sent again
        Failed,   // the move was refused: it stays
    };
    // How an order ended, and for one that stays, the notice that tells the
    // user which order and why.
    struct Finished {
        End How = End::Archived;
        TOutcome Outcome;
        // Failed: the code of MoveOneFile, for a window that names the
        // reason in a list of its own.
        int Code = 0;
    };
    // An order the road has put at the supplier and checked there goes into
    // arcDir when it is still the file noted.
    Finished Finish(const QString& file, const QString& arcDir);

    // What a file was when it was noted.
    struct Identity {
        bool Present = false;
        quint64 Device = 0;
        quint64 Inode = 0;
        qint64 Size = -1;
        qint64 Modified = 0; // nanoseconds
        QByteArray Digest;
        bool operator==(const Identity& o) const = default;
    };
    // The file at the path as it is now, never through a link.
    static Identity Identify(const QString& path);

private:
    static QString key(const QString& path);

    std::unique_ptr<workspacelock::TFolderLock> m_lock;
    TOutcome m_refusal;
    QStringList m_orders;
    QHash<QString, Identity> m_noted;
};
