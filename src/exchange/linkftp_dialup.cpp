// The dial-up points of the FTP exchange dialog. Until the modem dial-up is
// built here, a dialog that needs the modem does not dial and connects to
// the FTP server at once, as with [Dialup] TypeDialer 0.

#include "linkftp.h"

void TLinkFTP::PrepareDialup()
{
    // Loads the dial library and reads [Dialup] (user, password, domain,
    // number, dial type) into the dial-up members.
}

bool TLinkFTP::Dial()
{
    // Dial type 0: nothing to dial, the connection follows at once.
    return true;
}

void TLinkFTP::HangUp()
{
    // Ends the connection the dial library made; nothing without one.
}

void TLinkFTP::Timer1Timer()
{
    // The dial-up poll: a reported connection starts the run, a busy line a
    // new dial.
}
