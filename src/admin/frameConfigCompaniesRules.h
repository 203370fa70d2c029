#pragma once
// What the companies page does beside editing its rows. Widget-free.

#include "platform/db/Connection.h"

#include <QString>

namespace vesk {

// The dynamic group of the works of a company.
struct CompanyGroup {
    int id = 0;
    QString name;
};

// "Société " followed by the company's name, as it stands.
QString companyGroupName(const QString& companyName);

// Inserts the group of the company's works (type 4, condition "IDSOC=" and
// the key) and has the server fill it. The insert and the filling are two
// statements, each committed by itself: when the filling fails the group
// stays, empty, and the failure raises. The name is not checked against
// existing groups.
CompanyGroup createCompanyGroup(db::Connection& connection, int idsociete, const QString& companyName);

// The picture format a file's extension names ("PNG", "JPEG" or "BMP"),
// empty for any other extension.
QByteArray pictureFormatOf(const QString& path);

} // namespace vesk
