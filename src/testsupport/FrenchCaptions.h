#pragma once
// The captions a window shows (titles, texts, hints, placeholders, tabs,
// column headers, vertical-grid rows and actions) and those of them that
// read as French, for the tests of windows in English.
#include "platform/grid/VerticalGrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRegularExpression>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidgetItem>

namespace vesk::test {

// Letters and words that only a French text holds.
inline const QRegularExpression& FrenchWords()
{
    static const QRegularExpression words(QStringLiteral(
        "[àâçéèêëîïôùûœÀÂÇÉÈÊÎÔÙŒ]|\\b(le|la|les|des|du|une|aux|et|ou|pour|avec|sans|par|sur|dans|Liste|liste|"
        "Créer|Supprimer|Modifier|Enregistrer|Fermer|Annuler|Rechercher|Titre|titre|Oeuvres?|oeuvres?|Fiche|fiche|"
        "Ajouter|Actualiser|Oui|Non|Nom|nom|Tous|Toutes|Nouveau|Nouvelle|Groupes?|groupes?|Droits|droits|"
        "Contrats?|contrats?|Ayants?|ayants?|Acteurs?|acteurs?|Imprimer|Exporter|Importer|Rattach\\w*|Dupliquer|"
        "Fusionner|Uniquement|Recherche|Valider|Suivant|Précédent|Terminer|Aide|Outils|Montant|montant)\\b"));
    return words;
}

// Every caption a widget shows; a list view or a hidden header shows no
// column header.
inline QStringList CaptionsOf(QWidget* w)
{
    QStringList t{w->windowTitle(), w->toolTip()};
    if (auto* l = qobject_cast<QLabel*>(w))
        t << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        t << b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        t << g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        t << e->placeholderText();
    if (auto* m = qobject_cast<QMenu*>(w))
        t << m->title();
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
        for (int i = 0; i < tabs->count(); ++i)
            t << tabs->tabText(i) << tabs->tabToolTip(i);
    bool headers = false;
    auto* v = qobject_cast<QAbstractItemView*>(w);
    if (v && v->model() && !qobject_cast<QListView*>(v)) {
        headers = true;
        if (auto* tv = qobject_cast<QTableView*>(v))
            headers = !tv->horizontalHeader()->isHidden();
        else if (auto* tr = qobject_cast<QTreeView*>(v))
            headers = !tr->header()->isHidden();
        else if (auto* h = qobject_cast<QHeaderView*>(v))
            headers = !h->isHidden();
    }
    if (auto* vg = qobject_cast<grid::VerticalGrid*>(w)) {
        for (QTreeWidgetItem* item : vg->allRows())
            t << item->text(0);
    } else if (headers) {
        for (int c = 0; c < v->model()->columnCount(); ++c)
            t << v->model()->headerData(c, Qt::Horizontal).toString();
    }
    for (QAction* a : w->actions()) {
        t << a->text() << a->toolTip();
        if (QMenu* sub = a->menu())
            t << sub->title();
    }
    return t;
}

// The captions of a window and all its widgets, in their order.
inline QStringList AllCaptions(QWidget* window)
{
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    QStringList out;
    for (QWidget* w : all)
        out << CaptionsOf(w);
    return out;
}

// The captions that read as French, each with its widget's class and name.
inline QStringList FrenchIn(QWidget* window)
{
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    QStringList found;
    for (QWidget* w : all)
        for (const QString& text : CaptionsOf(w))
            if (FrenchWords().match(text).hasMatch())
                found << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName()
                             + QStringLiteral(": ") + text;
    found.removeDuplicates();
    return found;
}

} // namespace vesk::test
