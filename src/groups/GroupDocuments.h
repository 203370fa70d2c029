#pragma once
// The documents of the list of groups: what its four commands hand to the
// document generator. A document's file is named by its object (a group,
// a work of a group, a tag), the template's prefix and the object's name,
// in the documents folder.

#include "shell/DocumentServices.h"

#include <QList>
#include <QString>

namespace vesk::db {
class Connection;
}

namespace vesk {

struct GroupDocumentObject {
    int id = 0;
    QString name;
};

// One document for a group ("groupe"); the generator stays on it.
DocumentRequest GroupDocumentRequest(const DocumentTemplate& t, const GroupDocumentObject& group,
                                     const QString& documentsFolder);
// One document per work of the group ("oeuvre"), by title; no job when the
// group has no work.
DocumentRequest WorksOfGroupDocumentsRequest(db::Connection& c, const DocumentTemplate& t, int idgroupe,
                                             const QString& documentsFolder);
// One document per group given ("groupe"), in their order.
DocumentRequest GroupsDocumentsRequest(const DocumentTemplate& t, const QList<GroupDocumentObject>& groups,
                                       const QString& documentsFolder);
// The tag's document, named by the tag's shown name (with its count): one
// document of the tag ("tag"), or, when the template assembles, one part
// per group linked to the tag ("groupe"), joined in the order the groups were
// linked into the tag's file.
DocumentRequest TagDocumentRequest(db::Connection& c, const DocumentTemplate& t, const GroupDocumentObject& tag,
                                   const QString& documentsFolder);

} // namespace vesk
