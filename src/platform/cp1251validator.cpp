#include "cp1251validator.h"

#include "cp1251.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

QValidator::State Cp1251Validator::validate(QString& input, int&) const
{
    return cp1251::canEncode(input) ? Acceptable : Invalid;
}

void Cp1251PlainTextEdit::keyPressEvent(QKeyEvent* e)
{
    if (!e->text().isEmpty() && !cp1251::canEncode(e->text())) {
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void Cp1251PlainTextEdit::inputMethodEvent(QInputMethodEvent* e)
{
    if (!cp1251::canEncode(e->commitString())) {
        // what is being composed stays; only the commit is refused
        QInputMethodEvent keep(e->preeditString(), e->attributes());
        QPlainTextEdit::inputMethodEvent(&keep);
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

bool Cp1251PlainTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText() && cp1251::canEncode(source->text());
}

void Cp1251PlainTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (canInsertFromMimeData(source))
        QPlainTextEdit::insertFromMimeData(source);
}
