#pragma once
// Whole numbers and amounts in French words, France style (soixante dix,
// quatre-vingts, quatre-vingt dix) or Belgian/Swiss (septante, octante,
// nonante).

#include <QString>

#include <stdexcept>

namespace vesk {

// 0 gives " zéro", with its leading space.
QString EntierEnLettres(qint32 n, bool france);
// The amount rounded to the cent (ties to even): its whole part, the unit
// name, the separator, the cents and the cents' name. Raises
// std::range_error when the amount in cents does not fit 32 bits.
QString MontantEnLettres(double x, bool france, const QString& unitName, const QString& separator,
                         const QString& centsName);

} // namespace vesk
