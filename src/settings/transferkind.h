#pragma once
// What a transfer carries.

// Transfer kinds, as bits of one request mask.
enum TransferKind : unsigned {
    tkSendOrders = 0x01,
    tkPriceList = 0x02,
    tkDocuments = 0x04,
    tkUpdate = 0x08,
    tkLetter = 0x10,
    tkSenderSettings = 0x20,
    tkNews = 0x40,
    tkChangedSettings = 0x80,
};
