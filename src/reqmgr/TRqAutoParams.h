// The special parameters of a query or of a manager: name, value,
// documentation, default and the mark of a value fixed by a "[SET" directive.
// The collection's stored form is a JSON array of objects with the members
// "Name", "Value", "Doc", "DefaultValue" and "Fixe".
#pragma once
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class TRqAutoParams;

class TRqAutoParam {
public:
    explicit TRqAutoParam(TRqAutoParams* ACollection) : FCollection(ACollection) {}

    const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    const QString& Value() const { return FValue; }
    // Stores the value and tells the collection's owner.
    void SetValue(const QString& AValue);
    const QString& Doc() const { return FDoc; }
    void SetDoc(const QString& AValue) { FDoc = AValue; }
    // The default last collected from a text (informational: rendering takes
    // the default from the text itself).
    const QString& DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(const QString& AValue) { FDefaultValue = AValue; }
    bool Fixe() const { return FFixe; }
    void SetFixe(bool AValue) { FFixe = AValue; }

    QString DisplayName() const { return FName; }
    // Copies Name, Value, Doc and DefaultValue (not Fixe).
    void Assign(const TRqAutoParam& ASource);
    TRqAutoParams* Collection() const { return FCollection; }

private:
    friend class TRqAutoParams;
    TRqAutoParams* FCollection;
    QString FName;
    QString FValue;
    QString FDoc;
    QString FDefaultValue;
    bool FFixe = false;
};

class TRqAutoParams {
public:
    // AOwner: the query or the manager that owns the collection.
    explicit TRqAutoParams(QObject* AOwner) : FOwner(AOwner) {}
    TRqAutoParams(const TRqAutoParams&) = delete;
    TRqAutoParams& operator=(const TRqAutoParams&) = delete;

    QObject* Owner() const { return FOwner; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // A new empty item at the end.
    TRqAutoParam& Add();
    // Raises ERangeError outside 0..Count-1.
    TRqAutoParam& GetItem(int AIndex) const;
    void SetItem(int AIndex, const TRqAutoParam& AValue);
    TRqAutoParam& operator[](int AIndex) const { return GetItem(AIndex); }
    // The first item whose name equals AName without regard to case; nullptr when none.
    TRqAutoParam* FindParam(const QString& AName) const;
    TRqAutoParam* ParamByName(const QString& AName) const { return FindParam(AName); }
    // Frees the item; false when the index is out of range.
    bool Remove(int AIndex);
    // Frees the first item of that name; false when none.
    bool Remove(const QString& AName);
    void Clear() { FItems.clear(); }
    // Tells the owning query that a value changed (nothing at run time).
    void ParamModifie();

    QJsonArray SaveToJson() const;
    // Replaces the items; raises EConvertError when an entry is not an object.
    void LoadFromJson(const QJsonArray& AArray);

private:
    QPointer<QObject> FOwner;
    std::vector<std::unique_ptr<TRqAutoParam>> FItems;
};
