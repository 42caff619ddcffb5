#include "folderwait.h"

#include "platform/dialogs.h"
#include "settings/shell.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long one look lasts, and how long a wait goes before the box shows.
constexpr int kLookMs = 50;
constexpr int kBoxAfterMs = 300;

} // namespace

TFolderWaitWindow::~TFolderWaitWindow()
{
    if (m_waiting)
        WaitOver();
}

QString TFolderWaitWindow::Text(const QString& folder)
{
    return QStringLiteral("Папка %1 занята другой программой, ожидание…").arg(folder);
}

bool TFolderWaitWindow::Waiting(const QString& folder)
{
    if (!m_waiting) {
        m_waiting = true;
        m_gaveUp = false;
        m_text = Text(folder);
        m_since.start();
        QApplication::setOverrideCursor(Qt::BusyCursor);
        if (Shell && Shell->StatusBar())
            Shell->StatusBar()->showMessage(m_text);
    }
    if (!m_box && m_since.elapsed() >= kBoxAfterMs) {
        // the user's way out; the other windows wait with the command
        // over the window the command runs in: a modal dialog, else the main one
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner && Shell)
            owner = Shell->Window();
        auto* box = new QDialog(owner);
        box->setObjectName(QStringLiteral("FolderWaitBox"));
        box->setWindowTitle(QApplication::applicationName());
        box->setWindowModality(Qt::ApplicationModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(new QLabel(m_text, box));
        auto* cancel = new QPushButton(QStringLiteral("&Отмена"), box);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        QObject::connect(cancel, &QPushButton::clicked, box, [this] { m_gaveUp = true; });
        QObject::connect(box, &QDialog::rejected, box, [this] { m_gaveUp = true; });
        m_box = box;
        box->adjustSize();
        dialogs::FixBorder(box);
        box->show();
    }
    // the window is painted and the box answers while the folder is waited for
    QEventLoop look;
    QTimer::singleShot(kLookMs, &look, &QEventLoop::quit);
    look.exec();
    return !m_gaveUp;
}

void TFolderWaitWindow::WaitOver()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    QApplication::restoreOverrideCursor();
    if (Shell && Shell->StatusBar() && Shell->StatusBar()->currentMessage() == m_text)
        Shell->StatusBar()->clearMessage();
    if (m_box)
        m_box->close();
}
