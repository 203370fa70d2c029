#pragma once
// The record sheets' registration.

namespace vesk {

// Makes the record sheets known: the openers of the keys idoeu, idad,
// idcontrat and idright (-1: a new record), the tools that act on works
// (merge, model work, declaration form) and the share-chain tree that the
// group sheet embeds ("TfrmArboOeuvre").
void RegisterRecords();

} // namespace vesk
