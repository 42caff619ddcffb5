#include "programstart.h"

#include "app/mainform.h"
#include "app/orderwindows.h"
#include "app/workspacesweep.h"
#include "platform/filechange.h"
#include "platform/fonts.h"
#include "platform/msgbox.h"
#include "platform/uilanguage.h"
#include "settings/workspacefiles.h"

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    }
    return false;
}

TMainForm* StartProgram(QApplication& app)
{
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
        return nullptr;

    // What a killed run left half-done is completed or put back, and its
    // temporary files go, before anything reads the folders; a supplier's
    // folder that takes in the workspace, and the folders left unvisited,
    // are named.
    msgbox::Show(SweepWorkspace(IniPath));
    auto* form = new TMainForm;
    form->showMaximized();
    return form;
}
