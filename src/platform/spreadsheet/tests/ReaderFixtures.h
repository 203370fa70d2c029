/*
 * Holds the parts of one .xlsx workbook and the content of one .ods document as UTF-8 XML. The
 * .xlsx parts depend on one another: the workbook names its sheets by relationship id, the
 * relationships give the paths, and the cells of the data sheet point by index into the shared
 * strings and the cell formats. Reordering strings or formats therefore changes what the cells
 * mean. The .ods content stands alone, with its values and texts in the cells themselves.
 */
#pragma once
// The literal members of the workbooks the reader tests zip up.

#include <QByteArray>

namespace {

// The list is empty, so the parts can only be found through the relationships.
const QByteArray kXlsxContentTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";

// The sheet's r:id leads to its part, not its sheetId or its position: "Données" has sheetId 1 but
// goes through rId7. workbookPr sets no date1904, so serial dates count in the 1900 system.
const QByteArray kWorkbook = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
          xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
  <workbookPr/>
  <sheets>
    <sheet name="Données" sheetId="1" r:id="rId7"/>
    <sheet name="Vide" sheetId="2" r:id="rId2"/>
  </sheets>
</workbook>)";

// The sheets' members are not named in order, so the reader has to follow
// the relationships.
const QByteArray kWorkbookRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/data.xml"/>
  <Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/empty.xml"/>
  <Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/>
  <Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>)";

// Cells refer to these by position from 0. Entry 0 joins its two runs into "Bonjour le monde", and
// the phonetic text in rPh is no part of it. Entry 1 reads "Élodie & Cie" once the entity is
// decoded, and entry 2 keeps its two spaces at both ends.
const QByteArray kSharedStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">
  <si><r><rPr><b/></rPr><t xml:space="preserve">Bonjour </t></r><r><t>le monde</t></r><rPh sb="0" eb="1"><t>ボン</t></rPh></si>
  <si><t>Élodie &amp; Cie</t></si>
  <si><t xml:space="preserve">  espaces  </t></si>
</sst>)";

// A cell's s attribute is a position in cellXfs: s="2" is the third xf, hence format 164, a date
// with time. Formats 14 and 9 are built in and need no numFmt. The lone xf in cellStyleXfs must
// not be counted, or the positions would shift by one and unstyled cells would become dates.
// Formats 165 and 166 are plain numbers, although the quoted "jours" and the bracketed "[Red]"
// contain letters that date codes use.
const QByteArray kStyles = R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
  <numFmts count="3">
    <numFmt numFmtId="164" formatCode="dd/mm/yyyy\ hh:mm"/>
    <numFmt numFmtId="165" formatCode="0&quot; jours&quot;"/>
    <numFmt numFmtId="166" formatCode="[Red]0.00"/>
  </numFmts>
  <cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>
  <cellXfs count="6">
    <xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="9"/><xf numFmtId="165"/><xf numFmtId="166"/>
  </cellXfs>
</styleSheet>)";

// Row 1 has the ways to store a text, row 2 numbers under the various formats: 45000 is 15 March
// 2023 and 45000.5 noon that day. Row 3 is absent. In row 4 the cell without a reference follows
// C4 and so is D4; C4 itself has a format but no value. The last row has no number and follows row
// 4, so 3.25 is in A5. AB5 then jumps to column 1 × 26 + 2 = 28, index 27 from 0.
const QByteArray kDataSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
  <sheetData>
    <row r="1">
      <c r="A1" t="s"><v>0</v></c>
      <c r="B1" t="inlineStr"><is><t>en ligne</t></is></c>
      <c r="C1" t="inlineStr"><is><r><t>a</t></r><r><t>b</t></r></is></c>
      <c r="D1" t="str"><f>A1&amp;"!"</f><v>Bonjour le monde!</v></c>
      <c r="E1" t="s"><v>1</v></c>
      <c r="F1" t="s"><v>2</v></c>
    </row>
    <row r="2">
      <c r="A2" s="1"><v>45000</v></c>
      <c r="B2" s="2"><v>45000.5</v></c>
      <c r="C2" s="3"><v>0.125</v></c>
      <c r="D2" s="4"><v>12</v></c>
      <c r="E2" s="5"><v>-1.5</v></c>
      <c r="F2"><f>1/3</f><v>0.33333333333333331</v></c>
    </row>
    <row r="4">
      <c r="A4" t="b"><v>1</v></c>
      <c r="B4" t="e"><f>1/0</f><v>#DIV/0!</v></c>
      <c r="C4" s="1"/>
      <c><v>7</v></c>
    </row>
    <row><c><v>3.25</v></c><c r="AB5" t="b"><v>0</v></c></row>
  </sheetData>
</worksheet>)";

// A valid sheet with no rows, which still counts as a sheet of the workbook.
const QByteArray kEmptySheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)";

// Repeat counts fill the first table to 1024 columns (1 + 1 + 1 + 3 + 1018) and 1048576 rows (1 +
// 1 + 2 + 1 + 1048571), so expanding the blank ones would make over a billion cells. Typed values
// are in the attributes: 2.5, where the displayed text is "2,5". "répété" lands in B3 and B4. The
// covered cell takes up column B, which puts "sans type" in C5, and the note's paragraph is nested
// in that same cell without being its text.
const QByteArray kOdsContent = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">
 <office:body><office:spreadsheet>
  <table:table table:name="Feuille 1">
   <table:table-column table:number-columns-repeated="1024"/>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Titre</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>ligne 1</text:p><text:p>ligne <text:span>2</text:span></text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>a<text:s text:c="3"/>b<text:tab/>c</text:p></table:table-cell>
    <table:table-cell table:number-columns-repeated="3" office:value-type="float" office:value="2.5"><text:p>2,5</text:p></table:table-cell>
    <table:table-cell table:number-columns-repeated="1018"/>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="date" office:date-value="2024-02-29"><text:p>29/02/2024</text:p></table:table-cell>
    <table:table-cell office:value-type="date" office:date-value="2024-02-29T08:30:00"><text:p>29/02/2024 08:30</text:p></table:table-cell>
    <table:table-cell office:value-type="time" office:time-value="PT13H45M00S"><text:p>13:45</text:p></table:table-cell>
    <table:table-cell office:value-type="percentage" office:value="0.25"><text:p>25 %</text:p></table:table-cell>
    <table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>VRAI</text:p></table:table-cell>
    <table:table-cell office:value-type="currency" office:currency="EUR" office:value="12.5"><text:p>12,50 €</text:p></table:table-cell>
   </table:table-row>
   <table:table-row table:number-rows-repeated="2">
    <table:table-cell/><table:table-cell office:value-type="string"><text:p>répété</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell table:number-columns-spanned="2" office:value-type="string"><text:p>fusion</text:p></table:table-cell>
    <table:covered-table-cell/>
    <table:table-cell><text:p>sans type</text:p><office:annotation><text:p>note</text:p></office:annotation></table:table-cell>
   </table:table-row>
   <table:table-row table:number-rows-repeated="1048571"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
  </table:table>
  <table:table table:name="Calculs">
   <table:table-row>
    <table:table-cell table:formula="of:=1+1" office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>
   </table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document-content>)";

} // namespace
