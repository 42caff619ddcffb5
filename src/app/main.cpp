// The program's entry point: creates the main window and runs the event loop.

#include "app/folderwait.h"
#include "app/mainform.h"
#include "app/orderwindows.h"
#include "app/workspacesweep.h"
#include "platform/exceptions.h"
#include "platform/filechange.h"
#include "platform/fonts.h"
#include "platform/msgbox.h"
#include "platform/uilanguage.h"
#include "settings/workspacefiles.h"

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
    QApplication::setApplicationName(QStringLiteral("Pelmar"));
    uilanguage::Install(app);
    fonts::SetUp();
    ConnectOrderWindows();
    // A change of files that a killed run left and that can be neither
    // completed nor put back is told in a box, whenever it is found.
    SetRecoveryTeller(&msgbox::Teller());
    // One running program per workspace: a second one would overwrite the
    // first one's orders and settings.
    if (!TakeWorkspace())
        return 0;

    // What a killed run left half-done is completed or put back, and its
    // temporary files go, before anything reads the folders; a supplier's
    // folder that takes in the workspace, and the folders left unvisited,
    // are named.
    msgbox::Show(SweepWorkspace(IniPath));
    // A command that waits for another program's change of a folder keeps
    // the window alive and lets the user give up.
    TFolderWaitWindow folderWait;
    workspacelock::SetFolderWaiter(&folderWait);
    auto* form = new TMainForm;
    form->showMaximized();
    const int rc = app.exec();
    delete form;
    workspacelock::SetFolderWaiter(nullptr);
    Q_UNUSED(rc);
    return 0;
}
