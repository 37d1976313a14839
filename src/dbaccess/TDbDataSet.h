// Base of the layer's datasets: a list of rows held in memory (a query reads
// its whole result when it opens), fields by name and position, a cursor, the
// insert/edit/post cycle, Locate, the AfterScroll event and the notification
// of bound controls.
//
// Cursor: Open and First put it on the first row; Next and Prior move one row
// and set Eof/Bof when there is none to move to. Eof and Bof are both true on
// an empty dataset.
//
// Editing: Insert adds a row before the current one (at the start of an empty
// dataset); Edit edits the current row, or starts an insert when the dataset
// is empty; Post stores the row (a query also writes it into its table, see
// TDbQuery) and makes it the current row; Cancel drops it. Moving the cursor
// while editing posts first, as does a new Insert; Close drops an edit that
// was not posted.
//
// Events: AfterScroll runs after Open, First and Locate (when found) and after
// Next and Prior when they moved, whatever the state of DisableControls (code
// that must not react to an open, such as request methods, keeps the handler
// aside while opening). DisableControls/EnableControls nest (a counter):
// while it is above zero the data-change listeners (the code that shows the
// current row in controls) are not called, so rows may be added from a worker
// thread without touching the screen; when the counter comes back to zero the
// listeners are called once.
//
// No lock inside: callers serialise the use of a dataset across threads.
#pragma once
#include "DbTypes.h"
#include "TDbField.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TDbDataSet;
using TDbRow = QVector<QVariant>;
using TDbDataSetEvent = std::function<void(TDbDataSet*)>;

class TDbDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDbDataSet(QObject* AOwner = nullptr);
    ~TDbDataSet() override;

    // Opens the dataset (nothing when it is open already); the before-open
    // hook runs first. On failure the dataset stays closed.
    void Open();
    void Close();
    bool Active() const { return FState != TDbDataSetState::dsInactive; }
    void SetActive(bool AValue);
    TDbDataSetState State() const { return FState; }

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    // Raises EDatabaseError outside 0..FieldCount-1.
    TDbField& Fields(int AIndex) const;
    // Case ignored (looked up by a hash of the name); raises EDatabaseError
    // naming the field when there is none.
    TDbField& FieldByName(const QString& AName) const;
    // nullptr when there is none.
    TDbField* FindField(const QString& AName) const;
    QStringList FieldNames() const;

    void First();
    void Next();
    void Prior();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    int RecordCount() const { return static_cast<int>(FRows.size()); }
    bool IsEmpty() const { return FRows.empty() && FState != TDbDataSetState::dsInsert; }
    // Position of the current row from 1; 0 when there is none.
    int RecNo() const;

    // Moves to the first row whose key fields equal the values exactly.
    // AKeyFields: one field name, or several joined by ";". AKeyValues: one
    // value, or a QVariantList with one value per key field. Returns false and
    // leaves the cursor where it was when no row matches.
    bool Locate(const QString& AKeyFields, const QVariant& AKeyValues);

    void Insert();
    void Edit();
    void Post();
    void Cancel();

    const TDbDataSetEvent& AfterScroll() const { return FAfterScroll; }
    void SetAfterScroll(TDbDataSetEvent AValue) { FAfterScroll = std::move(AValue); }

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    // Called when the current row or the rows change while controls are enabled.
    int AddDataChangeListener(TDbDataSetEvent AListener);
    void RemoveDataChangeListener(int AId);

protected:
    // Runs first in Open; a derived class may set up what Open will read.
    virtual void DoBeforeOpen() {}
    // Makes the fields (AddField) and fills the rows (Rows()).
    virtual void InternalOpen() = 0;
    // Stores a posted row elsewhere (a query writes it into its table). AOld is
    // null for an insert; AModified tells which fields were assigned. May
    // update AValues (values given by the store). A raise leaves the dataset
    // in its edit or insert state.
    virtual void InternalPost(TDbRow& AValues, const TDbRow* AOld, const QVector<bool>& AModified);

    // A new field; a name already taken gets "_1", "_2"... appended.
    TDbField& AddField(const QString& AName, TFieldType ADataType, int ASize);
    // Room for ACount fields in the name table, made before adding them.
    void ReserveFields(int ACount);
    std::vector<TDbRow>& Rows() { return FRows; }
    // Empties the rows of an open dataset (pending edit dropped, cursor reset).
    void ClearRows();
    void CheckActive() const;
    // The dataset's name for messages (its object name, or its class).
    QString DisplayName() const;
    void DoAfterScroll();
    void DataChanged();

private:
    friend class TDbField;
    const QVariant& CurrentValue(int AIndex) const;
    // Adds the field at AIndex to the name table, growing it when needed.
    void IndexField(int AIndex);
    void SetCurrentValue(int AIndex, const QVariant& AValue);
    // Posts a pending edit or insert.
    void CheckBrowseMode();
    void ClearAll();
    void Scrolled();

    std::vector<std::unique_ptr<TDbField>> FFields;
    // Open-addressed table of field positions by case-folded name hash
    // (-1: free slot); its size is a power of two, at least twice the fields.
    std::vector<int> FFieldSlots;
    // The last names found, by where their characters live: code that reads
    // the same columns through the same name strings row after row (record
    // mappers) is answered after one exact comparison, without hashing.
    struct TNameMemo {
        const QChar* Data = nullptr;
        int Index = -1;
    };
    mutable std::array<TNameMemo, 32> FNameMemo{};
    std::vector<TDbRow> FRows;
    TDbDataSetState FState = TDbDataSetState::dsInactive;
    int FCurrent = -1;
    bool FEof = true;
    bool FBof = true;
    TDbRow FEditRow;
    QVector<bool> FModified;
    int FInsertPos = 0;
    TDbDataSetEvent FAfterScroll;
    int FDisableCount = 0;
    std::vector<std::pair<int, TDbDataSetEvent>> FListeners;
    int FNextListenerId = 1;
};
