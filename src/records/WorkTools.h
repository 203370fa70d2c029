#pragma once
// The tools that act on works, opened by other windows through the shell's
// registry of form commands:
//   "TFFusionOeuvres" (first work, second work): the merge dialog, modal;
//   "TFAppliquerModeleOeuvre" (model work): the model window;
//   "TFBulletinJaune" (work, file name): the declaration form filled.
#include <QString>

namespace vesk {

void RegisterWorkTools();

// Fills the declaration form of the work from the template of the current
// folder into `fileName`; says "created" in a notice, or shows the failure.
void GenereBJ(int idoeu, const QString& fileName);

} // namespace vesk
