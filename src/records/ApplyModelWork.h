#pragma once
// What a model work carries copied onto every work of a group: some general
// fields, its share chain and its work rates, each by its own mode. Works
// protected from mass changes are left alone. Statement by statement: a
// failure stops the run, the works done keep their changes.
#include <QList>
#include <QString>

#include <functional>

namespace vesk::db {
class Connection;
}

namespace vesk::worktools {

enum class GeneralMode {
    NoChange = 0,
    IfEmpty = 1, // "Appliquer si vide"
    Always = 2,  // "Appliquer toujours"; an empty model value is never copied
};
enum class RowsMode {
    NoChange = 0,
    Add = 1,        // the model's rows appended
    ReplaceAll = 2, // the work's rows replaced by copies of the model's
};
struct ModelModes {
    GeneralMode general = GeneralMode::NoChange;
    RowsMode copyright = RowsMode::NoChange;
    RowsMode royalties = RowsMode::NoChange;
};

// The group's works that the model may change, in the server's order.
QList<int> ModelTargets(db::Connection& connection, int idgroupe);

// The model applied to one work (the model itself keeps its own rows).
void ApplyModelToWork(db::Connection& connection, int model, int target, const ModelModes& modes);

// The whole group; before each work `progress` is told its position (1 to
// the number of works) and the number of works. Returns the number of works
// changed.
int ApplyModelToGroup(db::Connection& connection, int model, int idgroupe, const ModelModes& modes,
                      const std::function<void(int position, int total)>& progress = {});

} // namespace vesk::worktools
