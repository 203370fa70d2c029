/*
 * Prepares what document generation needs: rows in the database and two temporary folders, one for
 * templates and one for output. The constructor inserts the rows, copies the template tree and
 * then draws a logo beside the templates. Tests get paths in the two folders through tmpl() and
 * out().
 */
#pragma once
// A database with works, holders, share chains, groups, a tag, a quote and
// an invoice, and the test templates copied into a folder of their own (the
// generator looks for nested templates from there).

#include "testsupport/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace vesk::test {

struct GenDocsFixture : ConnectedDatabase {
    GenDocsFixture()
    {
        // Roles already present are kept. The amounts agree: 2 x 100 + 867.34 = 1067.34, VAT at 20
        // % is 213.468, rounded to 213.47, and the total is 1280.81. Work 1 has five holders, work
        // 2 one and work 3 none. The name of group 1 contains a colon, which Windows does not
        // allow in file names.
        exec(QStringLiteral(R"SQL(
INSERT INTO roles (role, libelle, type) VALUES ('A','Auteur','A'),('C','Compositeur','A'),('CA','Auteur-compositeur','A'),
  ('E','Éditeur','E'),('CE','Coéditeur','E'),('SE','Sous-éditeur','S') ON CONFLICT DO NOTHING;
INSERT INTO ad (idad, nom, bm_isinvoiceable, bm_vatrate) VALUES (1,'Alain Auteur',false,NULL),(2,'Claire Compositrice',false,NULL),
  (3,'Éditions Zel',false,NULL),(4,'Coéditions Nord',false,NULL),(5,'Zel Music GmbH',false,NULL),
  (6,'Agence Lumière',true,20),(7,'L''Écho',false,NULL);
INSERT INTO oeu (idoeu, titrelong, iswc, duree_text) VALUES (1,'La Nuit','T-123.456.789-0','03:00'),
  (2,'Le Jour',NULL,'04:15'),(3,'L''Aube',NULL,'02:10');
INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled) VALUES (1,1,'A','A',false),(1,2,'C','A',false),
  (1,3,'E','A',true),(1,4,'CE','A',false),(1,5,'SE','A',false),(2,7,'A','A',false);
REFRESH MATERIALIZED VIEW authorsnames;
INSERT INTO groupes (idgroupe, nom) VALUES (1,'Best of: vol. 2'),(2,'Zénith');
INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1,1),(1,2),(1,3),(2,2);
INSERT INTO tags (idtag, name, objecttype) VALUES (7,'Pop','G');
INSERT INTO taglinks (idtag, idgroupe) VALUES (7,1),(7,2);
INSERT INTO societes (idsociete, nom, caninvoice, format_numerodevis) VALUES (1,'Zel Éditions',true,'DV%year%-%seq%');
INSERT INTO bmdocs (idbmdoc, doctype, idsociete, idad, datedoc, title, amountgross, vatrate, amountvat, amountit)
  VALUES (1,'D',1,6,'2024-03-05','Synchro',1067.34,20,213.47,1280.81),
         (2,'F',1,6,'2024-03-05','Synchro',1067.34,20,213.47,1280.81);
INSERT INTO bmdocitem (idbmdoc, idoeu, units, unitprice, price) VALUES (1,1,2,100,200),(1,2,1,867.34,867.34),
  (2,1,2,100,200),(2,2,1,867.34,867.34);
INSERT INTO bmdocspayments (idbmdoc, datepaid, amount) VALUES (2,'2024-04-01',100),(2,'2024-05-02',200);
)SQL"));
        // The build has to define the macro as a string literal, as QStringLiteral requires.
        const QDir source(QStringLiteral(VESK_DOC_TEMPLATES));
        copyFolder(source, QDir(templates.path()));
        // Drawn here because the copy takes only .docx files; twice as wide as high.
        QImage logo(400, 200, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        logo.save(templates.filePath(QStringLiteral("logo.jpg")), "JPEG");
    }

    // Copies the tree recursively into a folder that must already exist. Files with another suffix
    // are passed over, and the suffix test is case-sensitive.
    static void copyFolder(const QDir& from, const QDir& to)
    {
        // Leaving out "." and ".." keeps the recursion from entering the same folder again or
        // climbing above it.
        for (const QFileInfo& f : from.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (f.isDir()) {
                // Created first, since QFile::copy does not make missing folders.
                to.mkpath(f.fileName());
                copyFolder(QDir(f.filePath()), QDir(to.filePath(f.fileName())));
            } else if (f.suffix() == u"docx")
                QFile::copy(f.filePath(), to.filePath(f.fileName()));
        }
    }

    void exec(const QString& sql) { c->exec(sql); }

    // Only builds the path; the file need not exist.
    QString tmpl(const QString& name) const { return templates.filePath(name); }
    QString out(const QString& name) const { return output.filePath(name); }

    // Created before the constructor's body runs, so their paths can be used there, and deleted
    // with their contents when the fixture ends.
    QTemporaryDir templates, output;
};

} // namespace vesk::test
