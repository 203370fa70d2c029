#pragma once
// A set of rows with named, typed fields, a current row, and the browse /
// edit / insert states of a data-aware form: edit() or insert(), setValue(),
// then post() or cancel(). Rows that came from the server stay in their
// libpq result until a row is changed, so a large result opens at once.
// Subclasses say where posted rows go (Query: the server; MemTable: nowhere).

#include "Result.h"
#include "RowBlock.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace vesk::db {

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;             // characters, for texts; informative
    bool required = false;    // post() refuses a row that leaves it null
    unsigned int typeOid = 0; // the server's type, for fields read from a result
};

class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Inactive; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // Fields
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef& field(int i) const { return m_fields.at(size_t(i)); }
    int fieldIndex(QAnyStringView name) const; // ignoring case; -1 when absent
    int fieldNo(QAnyStringView name) const;    // the same, raising when absent
    QStringList fieldNames() const;

    // Rows and the current row
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int recNo() const { return m_cur; } // 0-based; -1 when there is no row
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int row);
    // Finds the first row whose fields equal the values (texts compared
    // without regard to case when asked) and makes it current.
    bool locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive = false);

    // Values: of the current row, or of the row being edited or inserted.
    QVariant value(int col) const;
    QVariant value(QAnyStringView name) const { return value(fieldNo(name)); }
    QVariant valueAt(int row, int col) const;
    QVariant valueAt(int row, QAnyStringView name) const { return valueAt(row, fieldNo(name)); }
    bool isNull(QAnyStringView name) const { return value(name).isNull(); }
    QString text(QAnyStringView name) const { return value(name).toString(); }
    void setValue(int col, const QVariant& v);
    void setValue(QAnyStringView name, const QVariant& v) { setValue(fieldNo(name), v); }

    // Editing
    void edit();
    void insert(); // a new row before the current one
    void append(); // a new row at the end
    void post();
    void cancel();
    void deleteRecord();
    bool modified() const { return m_modified; }
    // Fields post() refuses to leave null, beside those the fields
    // themselves require; kept when the set opens again.
    void setRequired(const QStringList& fields) { m_required = fields; }
    // Runs at the start of every post(), the row still being edited: it may
    // change values, or raise to refuse the post (the row stays in edit).
    void setBeforePost(std::function<void()> check) { m_beforePost = std::move(check); }

Q_SIGNALS:
    void stateChanged(vesk::db::DataSet::State state);
    void currentRowChanged(int row);
    void rowsReset();
    void rowInserted(int row);
    void rowUpdated(int row);
    void rowRemoved(int row);
    // Rows first..last (inclusive) came at the end of the set (a reading in
    // pages going on).
    void rowsAppended(int first, int last);
    // A field of the row being edited or inserted took a new value.
    void fieldChanged(int col);

protected:
    // Where posted changes go. applyInsert and applyUpdate may change the
    // values (server defaults, new keys); a failure raises and nothing
    // changes in the set. By default a set accepts every change.
    virtual void applyInsert(std::vector<QVariant>& values);
    virtual void applyUpdate(int row, const std::vector<QVariant>& before, std::vector<QVariant>& after);
    virtual void applyDelete(int row);
    // A post was written inside a transaction still open: the set hands
    // over how to put the row back in edit, to be run should that
    // transaction roll back. By default nothing is kept.
    virtual void keepUndoOfPost(std::function<void()> undo);

    void setFields(std::vector<FieldDef> fields);
    void resetRows();                   // no rows, browse state
    void setRowsFromResult(Result&& r); // fields from the result's columns
    void appendOwnedRow(std::vector<QVariant> values);
    // Rows read in pages: the first page sets the fields and the rows (as
    // setRowsFromResult does), the next ones come after the last row.
    void setRowsFromBlock(std::shared_ptr<const RowBlock> block);
    void appendBlock(std::shared_ptr<const RowBlock> block);
    void setInactive();
    void moveToRow(int row); // no posting, no checks
    QVariant coerce(int col, const QVariant& v) const;

private:
    struct Row {
        int block = -1;  // the page of m_blocks, or -1 for m_result
        int source = -1; // row of that page or result, or -1 when the values are owned
        std::unique_ptr<std::vector<QVariant>> own;
    };
    QVariant sourceValue(const Row& r, int col) const
    {
        return r.block >= 0 ? m_blocks[size_t(r.block)]->value(r.source, col) : m_result->value(r.source, col);
    }
    std::vector<QVariant> rowValues(int row) const;
    void checkBrowseMode();
    void setState(State s);
    void checkRequired(const std::vector<QVariant>& values) const;
    // Puts a posted row back as it was being edited or inserted.
    void undoPost(State was, int editRow, const std::vector<QVariant>& before, const std::vector<QVariant>& buffer,
                  bool modified);

    std::vector<FieldDef> m_fields;
    std::shared_ptr<Result> m_result;
    std::vector<std::shared_ptr<const RowBlock>> m_blocks;
    std::vector<Row> m_rows;
    int m_cur = -1;
    bool m_eof = true, m_bof = true;
    State m_state = State::Inactive;
    std::vector<QVariant> m_buffer; // values of the row being edited or inserted
    int m_editRow = -1;             // row being edited, or insertion position
    bool m_modified = false;
    QStringList m_required;
    std::function<void()> m_beforePost;
    std::function<void()> m_undoOfPost; // of the post under way
    quint64 m_generation = 0;           // counts the times the rows were read anew
};

} // namespace vesk::db
