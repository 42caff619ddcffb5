/*
 * Defines TLetterWindow::send, whose body does nothing, beside the widgets message box header.
 */
#include "letterwindow.h"
#include "platform/widgets/msgbox.h"

void TLetterWindow::send()
{
}
