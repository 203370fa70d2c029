#pragma once
// The small set of works the grid tests show: five works with their
// publisher, royalty amount (one missing) and a Boolean that styles rows.
#include "platform/db/MemTable.h"
#include "platform/grid/GridColumn.h"

#include <vector>

namespace vesk::grid::test {

inline void fillWorks(db::MemTable& t)
{
    using db::FieldType;
    t.addField("idoeu", FieldType::Integer);
    t.addField("titre", FieldType::String);
    t.addField("editeur", FieldType::String);
    t.addField("montant", FieldType::Float);
    t.addField("barre", FieldType::Boolean);
    t.open();
    t.appendRow({12, "Boléro", "Durand", 100.0, false});
    t.appendRow({5, "Gymnopédie", "Salabert", 20.5, true});
    t.appendRow({40, "Clair de lune", "Durand", 30.0, false});
    t.appendRow({7, "Pavane", "Heugel", QVariant(), false});
    t.appendRow({9, "La mer", "Durand", 5.25, false});
}

inline std::vector<GridColumn> workColumns()
{
    return {{"idoeu", "N°", {}, 50, true, {}, {}, true, {}},
            {"titre", "Titre", "Titre de l'œuvre", 200, true, {}, {}, false, {}},
            {"editeur", "Éditeur", {}, 120, true, {}, {}, false, {}},
            {"montant", "Montant", {}, 90, true, {}, DisplayFormat::number(2), false, {}}};
}

} // namespace vesk::grid::test
