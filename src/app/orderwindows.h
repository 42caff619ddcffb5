#pragma once
// The order windows' reports, spreadsheet exports and e-mail dialog, which
// live in the documents and the exchange, handed to the orders.

// Fills in the order windows' table of outputs; once, before the first
// order window opens.
void ConnectOrderWindows();
