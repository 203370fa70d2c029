#pragma once
// Pieces the record sheets share: a navigator over a data set, editors
// bound to a field of a data set's current row, and a group box with
// buttons in its caption.
