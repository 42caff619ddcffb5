#pragma once
// Large buffers (a price list of a hundred thousand wares and its records)
// are cheaper to fill in huge memory pages: one page fault for 2 MB instead
// of one for every 4 KB. Where the system offers transparent huge pages on
// request, this asks for them for the whole 2 MB pages inside a buffer that
// has not been written yet; elsewhere it does nothing.

#include <QtGlobal>

void AdviseHugePages(const void* data, qsizetype size);
