/*
 * Prints a letter window by calling TLetterWindow's own send, without virtual dispatch.
 */
#  include <platform/msgbox.h>

void print(TLetterWindow& w)
{
    w.TLetterWindow::send();
}
