#pragma once
// The statements subsystem's registration.

namespace vesk {

// Makes the statements window, the payout check, the sheet of quotes and
// invoices, the payment dialog and the document generator known.
void RegisterStatements();

} // namespace vesk
