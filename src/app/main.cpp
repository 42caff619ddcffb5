// The program's entry point: creates the main window and runs the event loop.

#include "app/folderwait.h"
#include "app/mainform.h"
#include "app/programstart.h"
#include "platform/exceptions.h"
#include "platform/uilanguage.h"

#include <QApplication>

namespace {

// An exception that escapes an event handler is shown in the standard
// exception box and the program goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ShowException(e);
        }
        return false;
    }
};

} // namespace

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
