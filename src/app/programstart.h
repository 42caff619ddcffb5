#pragma once
// The program's start, once its application object exists: what main()
// does before the event loop runs.

class QApplication;
class TMainForm;

// The texts and fonts, the order windows' outputs, the teller of changes
// that wait, the workspace taken, what a killed run left completed or put
// back, and the main window made and shown. Null, when another program
// runs in this workspace (the user has been told).
TMainForm* StartProgram(QApplication& app);
