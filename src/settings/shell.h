#pragma once
// What the windows and commands below the main window may ask of it: the
// owner of their dialogs, its status line, the menu commands they hold while
// they are open, and the commands they hand back to it. The main window sets
// Shell while it exists; without one (no main window) nothing is asked.

#include <QString>
#include <QStringList>

class QStatusBar;
class QWidget;

// The menu commands that a window disables while it is open.
enum class ShellCommand {
    NewStock,   // a new order
    StockList,  // the order list
    Mail,       // the sending of orders
    Docs,       // the receiving of documents
    Archive,    // the order archive
    IzvArchive, // the notices archive
    News,       // the news
};

class TShell {
public:
    // The main window: the owner of the dialogs the subsystems show.
    virtual QWidget* Window() = 0;
    // The status line of the main window.
    virtual QStatusBar* StatusBar() = 0;
    virtual void EnableCommand(ShellCommand command, bool enabled) = 0;
    // Sends the orders chosen in the order choice over channel 1, 2 or 3 and
    // returns the modal result of the last dialog shown; unsent, when given,
    // receives the chosen order files that did not reach the supplier.
    virtual int SendOrders(int channel, QStringList* unsent = nullptr) = 0;
    // Creates the order form and, when restoreFile is not empty, reopens that
    // order file in it.
    virtual void OpenOrderForm(const QString& restoreFile) = 0;
    // Moves the documents received into the documents folder into theirs.
    virtual void DistributeDocs() = 0;

protected:
    ~TShell() = default;
};

// The main window in use, or null.
inline TShell* Shell = nullptr;

// The owner of a dialog: the main window, or none.
inline QWidget* ShellWindow()
{
    return Shell ? Shell->Window() : nullptr;
}
