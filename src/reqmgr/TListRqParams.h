// The named requests of a TRqProviderList: id, documentation, SQL text and
// execution-parameter text of each.
#pragma once
#include <QString>

#include <memory>
#include <vector>

class TRqProviderList;

class TListRqParam {
public:
    QString Name;     // the request id
    QString Doc;      // free documentation text
    QString Sql;      // the SQL text with its directives
    QString Params;   // execution-parameter text, kept as written

    QString DisplayName() const { return Name; }
    // Copies the four texts.
    void Assign(const TListRqParam& ASource) { *this = ASource; }
};

class TListRqParams {
public:
    explicit TListRqParams(TRqProviderList* AProvider) : FProvider(AProvider) {}
    TListRqParams(const TListRqParams&) = delete;
    TListRqParams& operator=(const TListRqParams&) = delete;

    TRqProviderList* Provider() const { return FProvider; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // A new empty item at the end.
    TListRqParam& Add();
    // An item with these texts at the end.
    TListRqParam& Add(const QString& AName, const QString& ASql, const QString& AParams = QString(),
                      const QString& ADoc = QString());
    // Raises ERangeError outside 0..Count-1.
    TListRqParam& GetItem(int AIndex) const;
    void SetItem(int AIndex, const TListRqParam& AValue);
    TListRqParam& operator[](int AIndex) const { return GetItem(AIndex); }
    // The first item whose Name equals AName exactly; nullptr when none.
    TListRqParam* FindParam(const QString& AName) const;
    // Frees the first item of that name; false when none.
    bool Remove(const QString& AName);
    // Frees the item; false when the index is not below the count.
    bool Remove(int AIndex);
    void Clear() { FItems.clear(); }

private:
    TRqProviderList* FProvider;
    std::vector<std::unique_ptr<TListRqParam>> FItems;
};
