/*
 * Holds a table of rows in memory with a cursor and one edit buffer. A row either owns its values
 * or points by number into a Result or a RowBlock kept beside it, and gets its own copy once it is
 * posted. edit() and insert() fill the buffer, setValue() changes it, and post() passes it to
 * applyInsert() or applyUpdate() before the rows change, so a failure there leaves the edit open.
 * Cursor moves first settle a pending edit through checkBrowseMode(). m_generation lets an undo
 * kept from a post notice that the rows have been replaced.
 */
#include "DataSet.h"

#include "Error.h"

#include <utility>

namespace vesk::db {

DataSet::DataSet(QObject* parent) : QObject(parent)
{}
DataSet::~DataSet() = default;

// Ignores case; when a query returns the same name twice, the first column wins. Returns -1 for an
// unknown name, where fieldNo() raises.
int DataSet::fieldIndex(QAnyStringView name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (QAnyStringView::compare(m_fields[i].name, name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int DataSet::fieldNo(QAnyStringView name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error::client(ClientCode::NoSuchField, QStringLiteral("Champ '%1' introuvable").arg(name.toString()));
    return i;
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const FieldDef& f : m_fields)
        names << f.name;
    return names;
}

void DataSet::setState(State s)
{
    if (s == m_state)
        return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

// Clamps the target into the rows: row 5 of 3 becomes row 2. With rows present m_bof and m_eof are
// left to the caller, because the same row can be reached by first(), last() or a plain move. It
// does not settle an edit either; that is done before the call.
void DataSet::moveToRow(int row)
{
    const int n = rowCount();
    if (n == 0) {
        m_cur = -1;
        m_eof = m_bof = true;
    } else {
        m_cur = std::clamp(row, 0, n - 1);
    }
    Q_EMIT currentRowChanged(m_cur);
}

// Settles an open edit: a changed one is posted, an untouched one dropped. When the post raises,
// the exception also stops the move that asked for it, and the edit stays open.
void DataSet::checkBrowseMode()
{
    if (m_state == State::Inactive)
        throw Error::client(ClientCode::InvalidState, QStringLiteral("Le jeu de données est fermé"));
    if (isEditing()) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

void DataSet::first()
{
    checkBrowseMode();
    moveToRow(0);
    m_bof = true;
    m_eof = isEmpty();
}

void DataSet::last()
{
    checkBrowseMode();
    moveToRow(rowCount() - 1);
    m_eof = true;
    m_bof = isEmpty();
}

void DataSet::next()
{
    checkBrowseMode();
    m_bof = false;
    // On the last row the cursor stays and m_eof alone changes: with 3 rows and m_cur at 2, 3 >= 3
    // ends the walk. A loop that runs until m_eof thus sees the last row once.
    if (m_cur + 1 >= rowCount()) {
        m_eof = true;
        return;
    }
    m_eof = false;
    moveToRow(m_cur + 1);
}

void DataSet::prior()
{
    checkBrowseMode();
    m_eof = false;
    // Mirrors next(): on row 0 the cursor stays and m_bof is set.
    if (m_cur <= 0) {
        m_bof = true;
        return;
    }
    m_bof = false;
    moveToRow(m_cur - 1);
}

bool DataSet::moveTo(int row)
{
    checkBrowseMode();
    // A refused row leaves the cursor where it was, but a pending edit has already been posted or
    // dropped by then.
    if (row < 0 || row >= rowCount())
        return false;
    m_eof = m_bof = false;
    moveToRow(row);
    return true;
}

// Searches from row 0 and stops at the first match, wherever the cursor stands; without a match
// the cursor stays. An empty field list matches the first row.
bool DataSet::locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive)
{
    checkBrowseMode();
    std::vector<int> cols;
    // Names are resolved before the search, so an unknown one raises even when there are no rows.
    for (const QString& f : fields)
        cols.push_back(fieldNo(f));
    for (int r = 0; r < rowCount(); ++r) {
        bool all = true;
        for (size_t k = 0; k < cols.size() && all; ++k) {
            const QVariant have = valueAt(r, cols[k]);
            // A field without a value in the list is searched as null, and below null matches only
            // null.
            const QVariant want = k < size_t(values.size()) ? values[qsizetype(k)] : QVariant();
            if (have.isNull() || want.isNull())
                all = have.isNull() && want.isNull();
            else if (have.typeId() == QMetaType::QString || want.typeId() == QMetaType::QString)
                all =
                    have.toString().compare(want.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive)
                    == 0;
            else
                all = QVariant::compare(have, want) == QPartialOrdering::Equivalent;
        }
        if (all) {
            m_eof = m_bof = false;
            moveToRow(r);
            return true;
        }
    }
    return false;
}

namespace {
// An action that reads the row of an empty selection (row -1) says so in a
// sentence, instead of the standard library's text.
void checkRow(int row, size_t count)
{
    // The message counts rows from 1 for the user: row 4 is shown as 5.
    if (row < 0 || size_t(row) >= count)
        throw Error::client(ClientCode::InvalidState, row < 0
                                                          ? QStringLiteral("Aucune ligne n'est sélectionnée.")
                                                          : QStringLiteral("La ligne n°%1 n'existe pas.").arg(row + 1));
}
} // namespace

std::vector<QVariant> DataSet::rowValues(int row) const
{
    checkRow(row, m_rows.size());
    const Row& r = m_rows[size_t(row)];
    // A row's own values take precedence over its place in the result or block, which is what
    // makes a posted change visible.
    if (r.own)
        return *r.own;
    std::vector<QVariant> v;
    v.reserve(m_fields.size());
    for (int c = 0; c < fieldCount(); ++c)
        v.push_back(sourceValue(r, c));
    return v;
}

// Reads the stored row, even the one being edited; value() is the method that sees the edit
// buffer.
QVariant DataSet::valueAt(int row, int col) const
{
    checkRow(row, m_rows.size());
    const Row& r = m_rows[size_t(row)];
    if (col < 0 || col >= fieldCount())
        throw Error::client(ClientCode::NoSuchField, QStringLiteral("Champ n°%1 introuvable").arg(col));
    if (r.own)
        return (*r.own)[size_t(col)];
    return sourceValue(r, col);
}

QVariant DataSet::value(int col) const
{
    if (col < 0 || col >= fieldCount())
        throw Error::client(ClientCode::NoSuchField, QStringLiteral("Champ n°%1 introuvable").arg(col));
    // Checked before the cursor, so an insert into an empty set can be read although m_cur is -1.
    if (isEditing())
        return m_buffer[size_t(col)];
    // Without a current row the answer is a null of the field's type, not an error.
    if (m_cur < 0)
        return QVariant(metaTypeOf(m_fields[size_t(col)].type));
    return valueAt(m_cur, col);
}

// Brings a value to the field's type. Nulls become nulls of that type and fields of unknown type
// take the value as it is. For an integer field the text "12" becomes 12, while "abc" raises.
QVariant DataSet::coerce(int col, const QVariant& v) const
{
    const QMetaType want = metaTypeOf(m_fields[size_t(col)].type);
    if (!v.isValid() || v.isNull())
        return QVariant(want);
    if (v.metaType() == want || m_fields[size_t(col)].type == FieldType::Unknown)
        return v;
    QVariant c = v;
    if (!c.convert(want))
        throw Error::client(ClientCode::UnsupportedValue,
                            QStringLiteral("Valeur incompatible avec le champ '%1'").arg(m_fields[size_t(col)].name));
    return c;
}

void DataSet::setValue(int col, const QVariant& v)
{
    if (!isEditing())
        throw Error::client(ClientCode::InvalidState,
                            QStringLiteral("Le jeu de données n'est pas en mode édition ou insertion"));
    if (col < 0 || col >= fieldCount())
        throw Error::client(ClientCode::NoSuchField, QStringLiteral("Champ n°%1 introuvable").arg(col));
    // coerce() may raise; the buffer and m_modified are then still as they were.
    m_buffer[size_t(col)] = coerce(col, v);
    m_modified = true;
    Q_EMIT fieldChanged(col);
}

// Does nothing during an edit or insert, so what was typed is kept. On an empty selection it
// starts an insert instead.
void DataSet::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    checkBrowseMode();
    if (m_cur < 0) {
        insert();
        return;
    }
    // Filled before the state changes, because value() reads the buffer as soon as the state is
    // Edit.
    m_buffer = rowValues(m_cur);
    m_editRow = m_cur;
    m_modified = false;
    setState(State::Edit);
}

void DataSet::insert()
{
    checkBrowseMode();
    m_buffer.clear();
    for (const FieldDef& f : m_fields)
        m_buffer.emplace_back(metaTypeOf(f.type));
    // The new row will go before the current one, or to place 0 without one. The rows and the
    // cursor stay as they are until post().
    m_editRow = m_cur < 0 ? 0 : m_cur;
    m_modified = false;
    setState(State::Insert);
}

void DataSet::append()
{
    insert();
    // Counted after insert(), which may have posted a pending row and so made the set longer.
    m_editRow = rowCount();
}

// Expects one value for each field, in field order. Names in m_required that the present fields
// lack are passed over.
void DataSet::checkRequired(const std::vector<QVariant>& values) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].required && values[i].isNull())
            throw Error::client(ClientCode::InvalidState,
                                QStringLiteral("Le champ '%1' doit avoir une valeur").arg(m_fields[i].name));
    for (const QString& name : m_required) {
        const int i = fieldIndex(name);
        if (i >= 0 && values[size_t(i)].isNull())
            throw Error::client(ClientCode::InvalidState,
                                QStringLiteral("Le champ '%1' doit avoir une valeur").arg(m_fields[size_t(i)].name));
    }
}

void DataSet::post()
{
    if (!isEditing())
        throw Error::client(ClientCode::InvalidState,
                            QStringLiteral("Le jeu de données n'est pas en mode édition ou insertion"));
    if (m_beforePost)
        m_beforePost();
    // Comes after the m_beforePost hook, so that the hook can still fill in a required field. The
    // copy below is taken later still and includes its changes.
    checkRequired(m_buffer);
    std::vector<QVariant> values = m_buffer;
    {
        // Should the transaction this post is written in roll back, the row
        // goes back to the edit it came from, so that nothing typed is lost.
        const State was = m_state;
        const int editRow = m_editRow;
        std::vector<QVariant> before = was == State::Edit ? rowValues(m_editRow) : std::vector<QVariant>{};
        const quint64 generation = m_generation;
        // Worked out before the insert, as the place the undo has to remove: with 5 rows an
        // m_editRow of 7 gives 5, the end.
        const int at = std::clamp(m_editRow, 0, rowCount());
        m_undoOfPost = [this, was, editRow, at, before = std::move(before), buffer = m_buffer, modified = m_modified,
                        generation] {
            // Row numbers mean nothing once the generation has changed, and an edit begun since
            // must not be overwritten; in both cases the undo does nothing.
            if (generation == m_generation && m_state == State::Browse)
                undoPost(was, was == State::Insert ? at : editRow, before, buffer, modified);
        };
    }
    if (m_state == State::Insert) {
        // Gets the values by reference and may change them; what it leaves there becomes the
        // stored row.
        applyInsert(values);
        Row r;
        r.own = std::make_unique<std::vector<QVariant>>(std::move(values));
        const int at = std::clamp(m_editRow, 0, rowCount());
        m_rows.insert(m_rows.begin() + at, std::move(r));
        m_modified = false;
        // The state is back to Browse before rowInserted() goes out, so a slot that moves the
        // cursor does not post the same row again.
        setState(State::Browse);
        m_eof = m_bof = false;
        Q_EMIT rowInserted(at);
        moveToRow(at);
    } else {
        const std::vector<QVariant> before = rowValues(m_editRow);
        applyUpdate(m_editRow, before, values);
        Row& r = m_rows[size_t(m_editRow)];
        // Cuts the row's tie to the result or block; from here on its own values count.
        r.source = r.block = -1;
        r.own = std::make_unique<std::vector<QVariant>>(std::move(values));
        m_modified = false;
        setState(State::Browse);
        Q_EMIT rowUpdated(m_editRow);
    }
    m_buffer.clear();
    // Passed on only after the post has succeeded. The exchange leaves m_undoOfPost empty, so an
    // old undo is not handed over twice.
    keepUndoOfPost(std::exchange(m_undoOfPost, {}));
}

// Drops the undo it is given, so with this implementation a posted row stays as posted.
void DataSet::keepUndoOfPost(std::function<void()>)
{}

// Takes back a post and reopens its edit. An inserted row is removed and its insert resumed at the
// same place; an updated row gets its earlier values. A row number out of range is ignored.
void DataSet::undoPost(State was, int editRow, const std::vector<QVariant>& before, const std::vector<QVariant>& buffer,
                       bool modified)
{
    if (editRow < 0 || editRow >= rowCount())
        return;
    if (was == State::Insert) {
        m_rows.erase(m_rows.begin() + editRow);
        Q_EMIT rowRemoved(editRow);
        if (rowCount() == 0) {
            m_cur = -1;
            m_eof = m_bof = true;
        } else {
            m_cur = std::clamp(editRow, 0, rowCount() - 1);
        }
    } else {
        Row& r = m_rows[size_t(editRow)];
        r.source = r.block = -1;
        r.own = std::make_unique<std::vector<QVariant>>(before);
        Q_EMIT rowUpdated(editRow);
        m_cur = editRow;
    }
    // Restored before setState(), since a slot on stateChanged() may read the fields through
    // value().
    m_buffer = buffer;
    m_editRow = editRow;
    m_modified = modified;
    setState(was);
    Q_EMIT currentRowChanged(m_cur);
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    m_buffer.clear();
    m_modified = false;
    setState(State::Browse);
    // The row number is the same, but its values now come from the stored row instead of the
    // buffer, so listeners must read again.
    Q_EMIT currentRowChanged(m_cur);
}

void DataSet::deleteRecord()
{
    // The new row is not among the rows yet; dropping the buffer is the whole deletion.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    checkBrowseMode();
    if (m_cur < 0)
        throw Error::client(ClientCode::InvalidState, QStringLiteral("Aucune ligne à supprimer"));
    // Comes before the erase: if it raises, the row is still there and the cursor unmoved.
    applyDelete(m_cur);
    const int gone = m_cur;
    m_rows.erase(m_rows.begin() + gone);
    Q_EMIT rowRemoved(gone);
    if (isEmpty())
        m_eof = m_bof = true;
    // The following row takes the freed place. Deleting row 2 of 3 finds no follower, and the
    // clamp gives row 1.
    moveToRow(gone);
}

// The three apply steps do nothing here, so with them changes stay in memory.
void DataSet::applyInsert(std::vector<QVariant>&)
{}
void DataSet::applyUpdate(int, const std::vector<QVariant>&, std::vector<QVariant>&)
{}
void DataSet::applyDelete(int)
{}

// Rows already held keep their width, while valueAt() checks a column against the new list; the
// new fields must therefore suit any rows that stay.
void DataSet::setFields(std::vector<FieldDef> fields)
{
    m_fields = std::move(fields);
}

// Empties the rows but keeps the fields and leaves the set open in Browse, ready for
// appendOwnedRow() or appendBlock(). setInactive() differs by closing it.
void DataSet::resetRows()
{
    ++m_generation;
    m_rows.clear();
    m_result.reset();
    m_blocks.clear();
    m_buffer.clear();
    m_modified = false;
    m_cur = -1;
    m_eof = m_bof = true;
    setState(State::Browse);
    Q_EMIT rowsReset();
}

void DataSet::setRowsFromResult(Result&& r)
{
    // Makes undo actions from earlier posts ineffective, as their row numbers refer to the old
    // rows.
    ++m_generation;
    std::vector<FieldDef> fields;
    for (int c = 0; c < r.columnCount(); ++c)
        fields.push_back({r.columnName(c), r.columnType(c), 0, false, r.columnOid(c)});
    m_fields = std::move(fields);
    m_rows.clear();
    m_blocks.clear();
    m_buffer.clear();
    m_modified = false;
    const int n = r.rowCount();
    m_rows.resize(size_t(n));
    // Each row stores just its number in the result; no values are copied here.
    for (int i = 0; i < n; ++i)
        m_rows[size_t(i)].source = i;
    // Moved once the columns and the row count have been read from r, which must not be used after
    // this.
    m_result = std::make_shared<Result>(std::move(r));
    setState(State::Browse);
    m_cur = n > 0 ? 0 : -1;
    m_bof = true;
    m_eof = n == 0;
    Q_EMIT rowsReset();
    Q_EMIT currentRowChanged(m_cur);
}

// Replaces the rows by those of one shared block, which becomes block 0. Like a result, it is kept
// alive here because the rows only point into it.
void DataSet::setRowsFromBlock(std::shared_ptr<const RowBlock> block)
{
    std::vector<FieldDef> fields;
    for (int c = 0; c < block->columnCount(); ++c)
        fields.push_back({block->columnName(c), block->columnType(c), 0, false, block->columnOid(c)});
    m_fields = std::move(fields);
    m_rows.clear();
    m_result.reset();
    m_blocks.clear();
    m_buffer.clear();
    m_modified = false;
    const int n = block->rowCount();
    m_rows.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        m_rows[size_t(i)].block = 0;
        m_rows[size_t(i)].source = i;
    }
    m_blocks.push_back(std::move(block));
    setState(State::Browse);
    m_cur = n > 0 ? 0 : -1;
    m_bof = true;
    m_eof = n == 0;
    Q_EMIT rowsReset();
    Q_EMIT currentRowChanged(m_cur);
}

// Adds a further page at the end without moving the cursor. Its columns are not compared with the
// fields, so they must match. Earlier rows keep their numbers, and the generation therefore stays
// the same.
void DataSet::appendBlock(std::shared_ptr<const RowBlock> block)
{
    const int n = block->rowCount();
    if (n == 0)
        return;
    const int page = int(m_blocks.size());
    m_blocks.push_back(std::move(block));
    const int first = rowCount();
    m_rows.resize(m_rows.size() + size_t(n));
    // The source number restarts in every block: with 100 rows in block 0, a block of 50 gives
    // rows 100 to 149 with block 1 and source 0 to 49.
    for (int i = 0; i < n; ++i) {
        Row& r = m_rows[size_t(first + i)];
        r.block = page;
        r.source = i;
    }
    // During an insert into an empty set the cursor is left at -1, so the open edit is not
    // disturbed.
    const bool wasEmpty = m_cur < 0 && !isEditing();
    if (wasEmpty) {
        m_cur = 0;
        m_bof = true;
        m_eof = false;
    } else if (m_eof && m_cur >= 0) {
        m_eof = false; // rows came after the last one
    }
    Q_EMIT rowsAppended(first, first + n - 1);
    if (wasEmpty)
        Q_EMIT currentRowChanged(m_cur);
}

void DataSet::appendOwnedRow(std::vector<QVariant> values)
{
    // A short row is filled up with invalid values and a long one cut, so that valueAt() can index
    // any field. No signal is emitted here.
    values.resize(m_fields.size());
    Row r;
    r.own = std::make_unique<std::vector<QVariant>>(std::move(values));
    m_rows.push_back(std::move(r));
    if (m_cur < 0) {
        m_cur = 0;
        m_eof = m_bof = false;
    }
}

void DataSet::setInactive()
{
    ++m_generation;
    m_rows.clear();
    m_result.reset();
    m_blocks.clear();
    m_buffer.clear();
    m_modified = false;
    m_cur = -1;
    m_eof = m_bof = true;
    // From now on checkBrowseMode() raises, so moves and edits are refused until rows are set
    // again. The field list is kept.
    setState(State::Inactive);
    Q_EMIT rowsReset();
}

} // namespace vesk::db
