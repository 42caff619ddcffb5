#pragma once
// The find dialog of the order form: a modeless window with the text to
// find that searches downwards only, without case or whole-word options.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    // Shows the dialog (or brings it forward) with the text selected.
    void Execute();

signals:
    // "Найти далее" was pressed.
    void find();
    // The dialog was closed.
    void closed();

protected:
    void done(int result) override;

private:
    QLineEdit* m_text;
    QPushButton* m_findNext;
};
