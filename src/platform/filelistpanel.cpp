/*
 * Keeps a list widget of file paths and a plain-text preview in step, and tells the owning dialog
 * about changes only through the callbacks in Dialog. The button handlers change the list through
 * Append, ListFolder or RemoveSelected, then run the dialog's steps; changed() runs the preview
 * routine before the start-button update. Selection moves made here go through SelectRow or a
 * QSignalBlocker, so the list's own signals do not fire for them. ShowSelected fills the preview
 * and returns any open failure as a notice instead of reporting it.
 */
#include "platform/filelistpanel.h"

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace {

// The preview's widest line, as the list's preview memo took it.
constexpr int kPreviewLineChars = 254;

} // namespace

FileListPanel::FileListPanel(QListWidget* list, QPlainTextEdit* preview, Dialog dialog)
    : m_list(list), m_preview(preview), m_dialog(std::move(dialog))
{
}

QStringList FileListPanel::Files() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

int FileListPanel::SelectedIndex() const
{
    const int row = m_list->currentRow();
    // The current row can be one whose item is not selected; only a row that is both current and
    // selected counts, otherwise the result is -1.
    if (row < 0 || !m_list->item(row)->isSelected())
        return -1;
    return row;
}

void FileListPanel::SelectRow(int row)
{
    // The blocker lasts to the end of the function, so slots connected to the list's current-row
    // signals are not called for this change.
    const QSignalBlocker block(m_list);
    m_list->setCurrentRow(row);
}

void FileListPanel::SetUpOpenDialog(dialogs::TOpenDialog& dialog, const QString& title)
{
    dialog.Title = title;
    dialog.Filter = QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
    dialog.DefaultExt = QStringLiteral("*.txt");
}

void FileListPanel::Append(const QString& path)
{
    m_list->addItem(path);
    // The new line is the last one: with 3 lines before, row 3 is selected.
    SelectRow(m_list->count() - 1);
}

bool FileListPanel::AppendChosen(dialogs::TOpenDialog& dialog, QWidget* parent, const QString& initialDir)
{
    dialog.InitialDir = initialDir;
    if (!dialog.Execute(parent))
        return false;
    // The absolute path is stored, so the line does not depend on the current folder.
    Append(QFileInfo(dialog.FileName).absoluteFilePath());
    return true;
}

void FileListPanel::ListFolder(const LocalPath& folder, const QString& mask)
{
    {
        // Only the clearing is blocked; it sits in its own scope so the blocker ends before the
        // lines are added.
        const QSignalBlocker block(m_list);
        m_list->clear();
    }
    for (const QString& name : ListFiles(folder, mask))
        m_list->addItem(folder.Text() + name);
}

bool FileListPanel::RemoveSelected()
{
    const int i = SelectedIndex();
    if (i < 0)
        return false;
    {
        const QSignalBlocker block(m_list);
        // takeItem hands the item over to the caller, so it is deleted here.
        delete m_list->takeItem(i);
        m_list->setCurrentRow(-1);
    }
    m_preview->clear();
    if (m_list->count() > 0)
        SelectRow(i - 1);
    return true;
}

TOutcome FileListPanel::ShowSelected()
{
    m_preview->clear();
    if (m_list->count() == 0)
        return TOutcome::Failure();
    // With lines present but none selected, the first line is taken.
    if (SelectedIndex() < 0)
        SelectRow(0);
    const QString path = m_list->item(SelectedIndex())->text();

    TextReader reader;
    if (!reader.Open(path))
        return TNotice::Simple(path, QStringLiteral("Невозможно открыть файл ") + path);
    QStringList lines;
    QString line;
    // Each piece TextReader hands back is at most kPreviewLineChars characters long.
    while (reader.ReadLine(line, kPreviewLineChars))
        lines << line;
    m_preview->setPlainText(lines.join(QLatin1Char('\n')));
    // An empty outcome means the file was shown.
    return {};
}

void FileListPanel::changed()
{
    // Each callback is optional; an empty one is skipped.
    if (m_dialog.showSelected)
        m_dialog.showSelected();
    if (m_dialog.updateStart)
        m_dialog.updateStart();
}

void FileListPanel::AddFiles(const QStringList& paths)
{
    m_list->addItems(paths);
    changed();
}

void FileListPanel::AddClick(dialogs::TOpenDialog& dialog, QWidget* parent, const QString& initialDir)
{
    if (AppendChosen(dialog, parent, initialDir))
        changed();
    else if (!m_dialog.startOnlyWhenChosen && m_dialog.updateStart)
        m_dialog.updateStart();
}

void FileListPanel::AddAllClick(const LocalPath& folder, const QString& mask)
{
    ListFolder(folder, mask);
    changed();
}

void FileListPanel::DelClick()
{
    if (!RemoveSelected())
        return;
    // RemoveSelected has already cleared the preview; the dialog refills it while lines remain,
    // and otherwise only clears its status text.
    if (m_list->count() > 0) {
        if (m_dialog.showSelected)
            m_dialog.showSelected();
    } else if (m_dialog.clearStatus) {
        m_dialog.clearStatus();
    }
    if (m_dialog.updateStart)
        m_dialog.updateStart();
}
