/*
 * Defines the big letter window's defaulted constructor beside the message box header.
 */
#include "platform/msgbox.h"

TBigLetterWindow::TBigLetterWindow() = default;
