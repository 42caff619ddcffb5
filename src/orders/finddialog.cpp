/*
 * A small modeless find window: a text line, a default "find next" button and a cancel button.
 * Pressing the button only emits find(); the owner reads FindText() and runs the search itself.
 * Every way the dialog ends passes through done(), which then emits closed() so the owner can
 * reset its search position.
 */
#include "finddialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("Найти"));
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("&Образец:"), this);
    m_text = new QLineEdit(this);
    label->setBuddy(m_text);
    m_findNext = new QPushButton(QStringLiteral("&Найти далее"), this);
    m_findNext->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_text, 0, 1);
    layout->addWidget(m_findNext, 0, 2);
    layout->addWidget(cancel, 1, 2);
    // The button starts disabled and then follows the text, so an empty text can never be searched
    // for.
    m_findNext->setEnabled(false);
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString& t) { m_findNext->setEnabled(!t.isEmpty()); });
    connect(m_findNext, &QPushButton::clicked, this, &TFindDialog::find);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::FindText() const
{
    return m_text->text();
}

void TFindDialog::SetFindText(const QString& text)
{
    m_text->setText(text);
}

void TFindDialog::Execute()
{
    show();
    raise();
    activateWindow();
    m_text->selectAll();
    m_text->setFocus();
}

void TFindDialog::done(int result)
{
    QDialog::done(result);
    emit closed();
}
