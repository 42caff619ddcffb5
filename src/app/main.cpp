// The program's entry point: creates the main window and runs the event loop.

#include "app/folderwait.h"
#include "app/mainform.h"
#include "app/programstart.h"
#include "platform/uilanguage.h"

int main(int argc, char* argv[])
{
    uilanguage::PrepareSystemLocale();
    TApplication app(argc, argv);
    TMainForm* form = StartProgram(app);
    if (!form)
        return 0;
    // A command that waits for another program's change of a folder keeps
    // the window alive and lets the user give up.
    TFolderWaitWindow folderWait;
    workspacelock::SetFolderWaiter(&folderWait);
    const int rc = app.exec();
    delete form;
    workspacelock::SetFolderWaiter(nullptr);
    Q_UNUSED(rc);
    return 0;
}
