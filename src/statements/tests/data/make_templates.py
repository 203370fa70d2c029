#!/usr/bin/env python3
"""Writes the DOCX templates of the document generator's tests into this
folder (run it again after changing them; the .docx files are committed).

A DOCX is a zip of XML parts; the templates hold merge fields and
DOCVARIABLE fields as Word writes them (complex fields, nested fields in
the arguments), tables, and a text box."""
import os
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'

CONTENT_TYPES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>'''
RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>'''
DOC_RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>'''
STYLES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="%s"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="DejaVu Sans" w:hAnsi="DejaVu Sans" w:cs="DejaVu Sans"/><w:sz w:val="20"/></w:rPr></w:rPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style></w:styles>''' % W


def run(text, bold=False):
    props = '<w:rPr><w:b/></w:rPr>' if bold else ''
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (props, escape(text))


def field(*parts):
    """A complex field; parts are instruction texts or nested fields."""
    xml = '<w:r><w:fldChar w:fldCharType="begin"/></w:r>'
    for p in parts:
        if p.startswith('<w:r>'):
            xml += p
        else:
            xml += '<w:r><w:instrText xml:space="preserve">%s</w:instrText></w:r>' % escape(p)
    return xml + '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>«»</w:t></w:r>' \
                 '<w:r><w:fldChar w:fldCharType="end"/></w:r>'


def mf(name, *switches):
    return field(' MERGEFIELD %s %s ' % (name, ' '.join(switches)))


def dv(*parts):
    return field(' DOCVARIABLE ', *parts)


def p(*inlines):
    return '<w:p>%s</w:p>' % ''.join(inlines)


def table(*cells, widths=None):
    widths = widths or [9600 // len(cells)] * len(cells)
    grid = ''.join('<w:gridCol w:w="%d"/>' % w for w in widths)
    tcs = ''.join('<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/></w:tcPr>%s</w:tc>' % (w, p(*c))
                  for w, c in zip(widths, cells))
    return ('<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>'
            '<w:top w:val="single" w:sz="4"/><w:bottom w:val="single" w:sz="4"/>'
            '<w:insideH w:val="single" w:sz="4"/><w:insideV w:val="single" w:sz="4"/></w:tblBorders></w:tblPr>'
            '<w:tblGrid>%s</w:tblGrid><w:tr>%s</w:tr></w:tbl>') % (grid, tcs)


def text_box(*blocks):
    return ('<w:r><w:pict><v:shape style="width:200pt;height:40pt"><v:textbox><w:txbxContent>%s'
            '</w:txbxContent></v:textbox></v:shape></w:pict></w:r>') % ''.join(blocks)


def write(name, *blocks):
    body = ''.join(blocks)
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
           '<w:document xmlns:w="%s" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
           'xmlns:v="urn:schemas-microsoft-com:vml"><w:body>%s'
           '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" '
           'w:left="1134" w:header="567" w:footer="567" w:gutter="0"/></w:sectPr></w:body></w:document>') % (W, body)
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for part, data in (('[Content_Types].xml', CONTENT_TYPES), ('_rels/.rels', RELS),
                           ('word/_rels/document.xml.rels', DOC_RELS), ('word/styles.xml', STYLES),
                           ('word/document.xml', doc)):
            info = zipfile.ZipInfo(part, date_time=(2024, 1, 1, 0, 0, 0))
            z.writestr(info, data, zipfile.ZIP_DEFLATED)


# A letter about a work: its publishers (nested template, filtered), counts,
# a French list, roles by distinct values, numbers in words, variables,
# arithmetic, a QR code, a picture, a text box.
write('lettre_oeuvre.docx',
      p(run('Objet : ', True), mf('titre')),
      p(run('Auteurs : '), mf('auteurs')),
      p(run('Éditeurs :')),
      p(dv('doc editeurs oeuvre/copyright ', mf('idoeu'), ' "FILTER=(cop_role~\'^(E|CE)$\')"')),
      p(run('Nombre d\'ayants droit : '), dv('count x oeuvre/copyright ', mf('idoeu'))),
      p(run('Contrôlés : '), dv('count x oeuvre/copyright ', mf('idoeu'), ' :controles')),
      p(run('Créateurs : '), dv('select nom oeuvre/copyright ', mf('idoeu'), ' "FILTER=(cop_roletype=\'A\')" virgules_et :parnom')),
      p(dv('distinct sous/par_role oeuvre/copyright ', mf('idoeu'), ' distinct=cop_role killlastline')),
      p(run('En lettres : '), dv('floatenlettres 12,50 separateur=virgule')),
      p(dv('set Nom Alpha Beta'), run('Variable : '), dv('get NOM')),
      p(run('Calcul : '), dv('eval 1,5 *2')),
      p(run('Absent : '), dv('champ inexistant')),
      p(dv('qrcode ', mf('iswc'), ' EC=1 0.5')),
      p(dv('image logo.jpg format=demi')),
      p(text_box(p(run('Boîte : '), mf('titre')))),
      p(run('Fin.')))
write('editeurs.docx',
      p(mf('nom'), run(' ('), mf('cop_role'), run(') pour '), dv('champ titre')))
# one paragraph per role, then an empty one that killlastline takes away
write('sous/par_role.docx',
      p(run('Rôle '), mf('cop_role'), run(' : '),
        dv('select nom oeuvre/copyright ', dv('champ idoeu'), ' "FILTER=', mf('distinctfilter'), '" virgules_et')),
      p())

# A group and the table of its works, one row per work.
write('groupe.docx',
      p(run('Groupe : ', True), mf('nom'), run(' ('), mf('nboeuvres'), run(' œuvres)')),
      p(dv('doc ligne_oeuvre groupe/oeuvres ', mf('idgroupe'))),
      p(run('Fin du relevé')))
write('ligne_oeuvre.docx', table([mf('titre')], [mf('auteurs')], [mf('duree')], widths=[2600, 5400, 1600]), p())

# A tag and its groups.
write('tag.docx',
      p(run('Tag : '), mf('nom')),
      p(dv('doc groupe_ligne tag/groupes ', mf('idtag'))),
      p(run('Groupes : '), mf('nbgroupes')))
write('groupe_ligne.docx', p(run('- '), mf('nom')))

# A quote and an invoice: lines, totals, the amount in words, payments.
for kind, ctx in (('devis', 'devis'), ('facture', 'facture')):
    blocks = [p(run('Devis n° ' if kind == 'devis' else 'Facture n° ', True), mf('numero'), run(' du '), mf('datedoc')),
              p(run('Client : '), mf('client')),
              p(dv('doc ligne_bmdoc %s/lignes ' % ctx, mf('idbmdoc'))),
              p(run('Total HT : '), mf('montantht', '\\# "0.00"')),
              p(run('TVA : '), mf('montanttva', '\\# "0.00"')),
              p(run('Total TTC : '), mf('montantttc', '\\# "0.00"')),
              p(run('Soit '), dv('floatenlettres ', mf('montantttc'), ' separateur=virgule'), run(' euros'))]
    if kind == 'facture':
        blocks += [p(run('Déjà réglé : '), mf('dejaregle', '\\# "0.00"')),
                   p(dv('doc reglement facture/reglements ', mf('idbmdoc')))]
    write(kind + '.docx', *blocks)
write('ligne_bmdoc.docx', table([mf('titre')], [mf('unites')], [mf('prixunitaire', '\\# "0.00"')],
                                [mf('prix', '\\# "0.00"')]), p())
write('reglement.docx', p(run('Règlement du '), mf('datereglement'), run(' : '), mf('montant', '\\# "0.00"')))

# A letter of one line, for the run of many letters.
write('lettre_simple.docx',
      p(run('Madame, Monsieur,')),
      p(run('Nous vous confirmons l\'enregistrement de l\'œuvre « '), mf('titre'), run(' ».')),
      p(run('Auteurs : '), mf('auteurs')))
