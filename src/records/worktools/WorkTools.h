#pragma once
// The tools that act on works, opened by other windows through the shell's
// registry of form commands:
//   "TFFusionOeuvres" (first work, second work): the merge dialog, modal;
//   "TFAppliquerModeleOeuvre" (model work): the model window.

namespace vesk {

void RegisterWorkTools();

} // namespace vesk
