// A dataset over a list of server entities: the list handed to Open belongs
// to the dataset until Close; one row is current. Moving the current row runs
// AfterScroll, as a choice in a bound combo box does.
#pragma once

#include <functional>
#include <memory>
#include <vector>

template <class T>
class TObjectDataSet {
public:
    using TList = std::vector<std::unique_ptr<T>>;

    void Close()
    {
        FRows.clear();
        FRecNo = -1;
        FActive = false;
    }
    // Takes the list; the first row becomes current (AfterScroll is not run).
    void Open(TList ARows)
    {
        FRows = std::move(ARows);
        FRecNo = FRows.empty() ? -1 : 0;
        FActive = true;
    }
    bool Active() const { return FActive; }
    bool IsEmpty() const { return FRows.empty(); }
    int RecordCount() const { return int(FRows.size()); }
    // Index of the current row, -1 when there is none.
    int RecNo() const { return FRecNo; }
    T* Current() const { return FRecNo >= 0 ? FRows[size_t(FRecNo)].get() : nullptr; }
    T* Row(int AIndex) const { return FRows.at(size_t(AIndex)).get(); }
    // Makes row AIndex current and runs AfterScroll when the row changed.
    void SetRecNo(int AIndex)
    {
        if (AIndex < 0 || AIndex >= RecordCount() || AIndex == FRecNo)
            return;
        FRecNo = AIndex;
        if (AfterScroll)
            AfterScroll();
    }
    // Makes the first row for which AMatch holds current; false when none does.
    bool Locate(const std::function<bool(const T&)>& AMatch)
    {
        for (int i = 0; i < RecordCount(); ++i)
            if (AMatch(*FRows[size_t(i)])) {
                SetRecNo(i);
                return true;
            }
        return false;
    }

    std::function<void()> AfterScroll;

private:
    TList FRows;
    int FRecNo = -1;
    bool FActive = false;
};
