#include "TDbDataSet.h"

#include "DbValue.h"
#include "EDatabaseError.h"

#include <cstring>


namespace {

// Hash of a field name that ignores case: names that QString::compare with
// Qt::CaseInsensitive finds equal (each UTF-16 unit case-folded, so equal
// lengths) hash alike. It mixes the length and five sampled characters, which
// tells a dataset's column names apart cheaply; the table compares names on
// a hash match anyway.
// The case-folded value of a unit outside ASCII.
size_t FoldWide(char16_t AUnit)
{
    // Surrogates fold as whole code points, which stay outside the BMP.
    if (QChar::isSurrogate(AUnit))
        return 0xD800;
    return QChar::toCaseFolded(AUnit);
}

inline size_t FoldUnit(char16_t AUnit)
{
    if (AUnit >= 128) [[unlikely]]
        return FoldWide(AUnit);
    return static_cast<unsigned>(AUnit - 'A') < 26u ? AUnit + ('a' - 'A') : AUnit;
}

size_t FoldedHash(QStringView AName)
{
    const qsizetype N = AName.size();
    const char16_t* P = AName.utf16();
    size_t H = static_cast<size_t>(N);
    if (N > 0)
        H = ((H * 31 + FoldUnit(P[0])) * 31 + FoldUnit(P[N / 2])) * 31 + FoldUnit(P[N - 1]);
    if (N > 3)
        H = (H * 31 + FoldUnit(P[1])) * 31 + FoldUnit(P[N - 2]);
    H *= 0x9E3779B97F4A7C15ull;
    return H ^ (H >> 29);
}

const QVariant NullValue;

} // namespace

TDbDataSet::TDbDataSet(QObject* AOwner) : QObject(AOwner) {}

TDbDataSet::~TDbDataSet() = default;

QString TDbDataSet::DisplayName() const
{
    const QString Name = objectName();
    return Name.isEmpty() ? QString::fromLatin1(metaObject()->className()) : Name;
}

void TDbDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("%1: cannot perform this operation on a closed dataset").arg(DisplayName()));
}

void TDbDataSet::Open()
{
    if (Active())
        return;
    DoBeforeOpen();
    ClearAll();
    try {
        InternalOpen();
    } catch (...) {
        ClearAll();
        throw;
    }
    FState = TDbDataSetState::dsBrowse;
    FCurrent = FRows.empty() ? -1 : 0;
    FBof = true;
    FEof = FRows.empty();
    DataChanged();
    DoAfterScroll();
}

void TDbDataSet::Close()
{
    if (!Active())
        return;
    ClearAll();
    DataChanged();
}

void TDbDataSet::SetActive(bool AValue)
{
    if (AValue)
        Open();
    else
        Close();
}

void TDbDataSet::ClearAll()
{
    FState = TDbDataSetState::dsInactive;
    FFields.clear();
    FFieldSlots.clear();
    FNameMemo.fill(TNameMemo{});
    FRows.clear();
    FEditRow.clear();
    FModified.clear();
    FCurrent = -1;
    FEof = FBof = true;
}

void TDbDataSet::ClearRows()
{
    CheckActive();
    FState = TDbDataSetState::dsBrowse;
    FEditRow.clear();
    FModified.clear();
    FRows.clear();
    FCurrent = -1;
    FEof = FBof = true;
    DataChanged();
}

TDbField& TDbDataSet::AddField(const QString& AName, TFieldType ADataType, int ASize)
{
    QString Name = AName;
    for (int N = 1; FindField(Name); ++N)
        Name = AName + QLatin1Char('_') + QString::number(N);
    FFields.push_back(std::make_unique<TDbField>(this, FieldCount(), Name, ADataType, ASize));
    if (FFieldSlots.size() < FFields.size() * 2) {
        FFieldSlots.assign(std::max<size_t>(16, FFieldSlots.size() * 2), -1);
        for (int I = 0; I < FieldCount(); ++I)
            IndexField(I);
    } else {
        IndexField(FieldCount() - 1);
    }
    return *FFields.back();
}

void TDbDataSet::ReserveFields(int ACount)
{
    size_t Size = 16;
    while (Size < static_cast<size_t>(ACount) * 2)
        Size *= 2;
    if (FFieldSlots.size() >= Size)
        return;
    FFieldSlots.assign(Size, -1);
    for (int I = 0; I < FieldCount(); ++I)
        IndexField(I);
    FFields.reserve(static_cast<size_t>(ACount));
}

void TDbDataSet::IndexField(int AIndex)
{
    const size_t Mask = FFieldSlots.size() - 1;
    size_t Slot = FoldedHash(FFields[static_cast<size_t>(AIndex)]->FieldName()) & Mask;
    while (FFieldSlots[Slot] >= 0)
        Slot = (Slot + 1) & Mask;
    FFieldSlots[Slot] = AIndex;
}

TDbField& TDbDataSet::Fields(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FieldCount())
        throw EDatabaseError(QStringLiteral("%1: field index %2 out of range (%3 fields)")
                                 .arg(DisplayName(), QString::number(AIndex), QString::number(FieldCount())));
    return *FFields[static_cast<size_t>(AIndex)];
}

TDbField* TDbDataSet::FindField(const QString& AName) const
{
    if (FFieldSlots.empty())
        return nullptr;
    const QChar* Data = AName.constData();
    const auto SameText = [&AName, Data](const QString& AFieldName) {
        return AFieldName.size() == AName.size()
               && std::memcmp(AFieldName.constData(), Data, static_cast<size_t>(AName.size()) * sizeof(char16_t)) == 0;
    };
    // A memo hit still compares the text: the characters may since have been
    // freed and their place reused by another name.
    TNameMemo& Memo = FNameMemo[(reinterpret_cast<quintptr>(Data) >> 4) % FNameMemo.size()];
    if (Memo.Data == Data && Memo.Index >= 0 && Memo.Index < FieldCount()) {
        TDbField* F = FFields[static_cast<size_t>(Memo.Index)].get();
        if (SameText(F->FieldName()))
            return F;
    }
    const size_t Mask = FFieldSlots.size() - 1;
    for (size_t Slot = FoldedHash(AName) & Mask; FFieldSlots[Slot] >= 0; Slot = (Slot + 1) & Mask) {
        TDbField* F = FFields[static_cast<size_t>(FFieldSlots[Slot])].get();
        // Names are mostly looked up as written: the exact comparison is the cheap one.
        if (SameText(F->FieldName())) {
            Memo = TNameMemo{Data, F->Index()};
            return F;
        }
        if (F->FieldName().size() == AName.size() && F->FieldName().compare(AName, Qt::CaseInsensitive) == 0)
            return F;
    }
    return nullptr;
}

TDbField& TDbDataSet::FieldByName(const QString& AName) const
{
    if (TDbField* F = FindField(AName))
        return *F;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(DisplayName(), AName));
}

QStringList TDbDataSet::FieldNames() const
{
    QStringList Names;
    for (const auto& F : FFields)
        Names.append(F->FieldName());
    return Names;
}

int TDbDataSet::RecNo() const
{
    if (FState == TDbDataSetState::dsInsert)
        return FInsertPos + 1;
    return FCurrent + 1;
}

void TDbDataSet::CheckBrowseMode()
{
    CheckActive();
    if (FState == TDbDataSetState::dsEdit || FState == TDbDataSetState::dsInsert)
        Post();
}

void TDbDataSet::Scrolled()
{
    DataChanged();
    DoAfterScroll();
}

void TDbDataSet::First()
{
    CheckBrowseMode();
    FCurrent = FRows.empty() ? -1 : 0;
    FBof = true;
    FEof = FRows.empty();
    Scrolled();
}

void TDbDataSet::Next()
{
    CheckBrowseMode();
    if (FCurrent + 1 < RecordCount()) {
        ++FCurrent;
        FBof = false;
        FEof = false;
        Scrolled();
    } else {
        FEof = true;
    }
}

void TDbDataSet::Prior()
{
    CheckBrowseMode();
    if (FCurrent > 0) {
        --FCurrent;
        FBof = false;
        FEof = false;
        Scrolled();
    } else {
        FBof = true;
    }
}

bool TDbDataSet::Locate(const QString& AKeyFields, const QVariant& AKeyValues)
{
    CheckBrowseMode();
    std::vector<TDbField*> Keys;
    for (const QString& Name : AKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!Name.trimmed().isEmpty())
            Keys.push_back(&FieldByName(Name.trimmed()));
    }
    if (Keys.empty())
        throw EDatabaseError(QStringLiteral("%1: Locate needs at least one key field").arg(DisplayName()));
    QVariantList Values;
    if (AKeyValues.typeId() == QMetaType::QVariantList || AKeyValues.typeId() == QMetaType::QStringList)
        Values = AKeyValues.toList();
    else
        Values.append(AKeyValues);
    if (Values.size() != static_cast<qsizetype>(Keys.size()))
        throw EDatabaseError(QStringLiteral("%1: Locate on %2 key fields was given %3 values")
                                 .arg(DisplayName(), QString::number(Keys.size()), QString::number(Values.size())));
    for (int Row = 0; Row < RecordCount(); ++Row) {
        const TDbRow& R = FRows[static_cast<size_t>(Row)];
        bool Match = true;
        for (size_t K = 0; K < Keys.size() && Match; ++K)
            Match = DbValue::SameValue(R[Keys[K]->Index()], Keys[K]->DataType(), Values[static_cast<qsizetype>(K)]);
        if (Match) {
            FCurrent = Row;
            FBof = FEof = false;
            Scrolled();
            return true;
        }
    }
    return false;
}

void TDbDataSet::Insert()
{
    CheckBrowseMode();
    FInsertPos = FRows.empty() ? 0 : FCurrent;
    FEditRow = TDbRow(FieldCount());
    FModified = QVector<bool>(FieldCount(), false);
    FState = TDbDataSetState::dsInsert;
    DataChanged();
}

void TDbDataSet::Edit()
{
    CheckActive();
    if (FState == TDbDataSetState::dsEdit || FState == TDbDataSetState::dsInsert)
        return;
    if (FRows.empty()) {
        Insert();
        return;
    }
    FEditRow = FRows[static_cast<size_t>(FCurrent)];
    FModified = QVector<bool>(FieldCount(), false);
    FState = TDbDataSetState::dsEdit;
    DataChanged();
}

void TDbDataSet::InternalPost(TDbRow&, const TDbRow*, const QVector<bool>&) {}

void TDbDataSet::Post()
{
    CheckActive();
    if (FState != TDbDataSetState::dsEdit && FState != TDbDataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("%1: dataset not in edit or insert mode").arg(DisplayName()));
    const bool Inserting = FState == TDbDataSetState::dsInsert;
    TDbRow Values = FEditRow;
    if (Inserting) {
        InternalPost(Values, nullptr, FModified);
        FRows.insert(FRows.begin() + FInsertPos, Values);
        FCurrent = FInsertPos;
    } else {
        InternalPost(Values, &FRows[static_cast<size_t>(FCurrent)], FModified);
        FRows[static_cast<size_t>(FCurrent)] = Values;
    }
    FState = TDbDataSetState::dsBrowse;
    FEditRow.clear();
    FModified.clear();
    FEof = FBof = false;
    DataChanged();
}

void TDbDataSet::Cancel()
{
    if (FState != TDbDataSetState::dsEdit && FState != TDbDataSetState::dsInsert)
        return;
    FState = TDbDataSetState::dsBrowse;
    FEditRow.clear();
    FModified.clear();
    DataChanged();
}

const QVariant& TDbDataSet::CurrentValue(int AIndex) const
{
    const TDbRow* Row = nullptr;
    if (FState == TDbDataSetState::dsEdit || FState == TDbDataSetState::dsInsert)
        Row = &FEditRow;
    else if (FCurrent >= 0 && FCurrent < RecordCount())
        Row = &FRows[static_cast<size_t>(FCurrent)];
    if (!Row || AIndex < 0 || AIndex >= Row->size())
        return NullValue;
    return (*Row)[AIndex];
}

void TDbDataSet::SetCurrentValue(int AIndex, const QVariant& AValue)
{
    if (FState != TDbDataSetState::dsEdit && FState != TDbDataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("%1: dataset not in edit or insert mode (field '%2')")
                                 .arg(DisplayName(), Fields(AIndex).FieldName()));
    FEditRow[AIndex] = AValue;
    FModified[AIndex] = true;
}

void TDbDataSet::DoAfterScroll()
{
    if (FAfterScroll)
        FAfterScroll(this);
}

void TDbDataSet::DisableControls()
{
    ++FDisableCount;
}

void TDbDataSet::EnableControls()
{
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0)
        DataChanged();
}

int TDbDataSet::AddDataChangeListener(TDbDataSetEvent AListener)
{
    const int Id = FNextListenerId++;
    FListeners.emplace_back(Id, std::move(AListener));
    return Id;
}

void TDbDataSet::RemoveDataChangeListener(int AId)
{
    std::erase_if(FListeners, [AId](const auto& L) { return L.first == AId; });
}

void TDbDataSet::DataChanged()
{
    if (FDisableCount > 0)
        return;
    // A listener may add or remove listeners: call a copy.
    const auto Listeners = FListeners;
    for (const auto& L : Listeners)
        if (L.second)
            L.second(this);
}
