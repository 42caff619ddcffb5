#pragma once
// The program's start: its application object, and what main() does
// before the event loop runs.

#include <QApplication>

class TMainForm;

// The program's application object: an exception that escapes an event
// handler is shown in the standard error box and the program goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// The texts and fonts, the order windows' outputs, the teller of changes
// that wait, the workspace taken, what a killed run left completed or put
// back, and the main window made and shown. Null, when another program
// runs in this workspace (the user has been told).
TMainForm* StartProgram(QApplication& app);
