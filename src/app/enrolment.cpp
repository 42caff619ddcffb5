// Enrolment with the supplier.

#include "app/mainform.h"

// The enrolment dialogs come with their own change; until then the first
// step reports Cancel and the second does nothing.
bool TMainForm::EnrolStep1()
{
    return false;
}

void TMainForm::EnrolStep2() {}
