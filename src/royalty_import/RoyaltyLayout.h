#pragma once
// The royalty record layout: the level "droits" and the field definitions
// the royalty import declares to the importer, the globals it offers the
// filters' scripts, and the columns of a royalty line as the import keeps
// it before storing (the columns of `rights` but the songbook group and
// the document that generated the line).

#include "importer/zelImporter.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace vesk::royalty {

enum class ColumnType : std::uint8_t { Integer, Float, Date, DateTime, Boolean, Text };

// One column of a royalty line: its name in `rights`, its type and, for a
// text, its width (0: unbounded).
struct LineColumn {
    const char* name;
    ColumnType type;
    int width;
};

// Every column of a line, in the order of `rights`, `idright` first.
const std::vector<LineColumn>& LineColumns();
// The position of a column in LineColumns(); -1 when there is none.
int LineColumnIndex(const QString& name);

// One field definition of the layout: its name as filters write it, its
// type, its maximum length for a text (0: none), and whether it lands in
// the line's column of the same name in lower case ("dateorigin" lands in
// `date_origin`).
struct LayoutField {
    const char* name;
    impFieldType type;
    int maxLength;
    bool bound;
};
const std::vector<LayoutField>& LayoutFields();
// The column a bound field lands in (-1 for an unbound one).
int BoundColumn(const LayoutField& field);

// The variables behind the global fields: free values for the scripts, and
// the forced rights date and distribution number of the current file.
struct LayoutGlobals {
    QVariant gstr[3], gint[3], gflt[3];
    QVariant forceRightsDate;
    std::int32_t forceNumRepart = 0;
    void resetFile()
    {
        forceRightsDate = QVariant();
        forceNumRepart = 0;
    }
};

// Declares the level, the field definitions (each bound one carrying its
// column's position as its link, see ColumnOfDefinition) and the globals;
// returns the level.
TImpLevel* DeclareLayout(TImporter& importer, LayoutGlobals& globals);
// The column a definition declared by DeclareLayout lands in; -1 for an
// unbound one or a definition of the filter's own (table zones).
int ColumnOfDefinition(const TImpFieldDef* def);

} // namespace vesk::royalty
