// The conditional switches of a query: name and Boolean value (True keeps the
// first body of the blocks of that name, False the second). The collection's
// stored form is a JSON array of objects with the members "Name", "Value",
// "Doc" and "DefaultValue".
#pragma once
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class TRqAutoDefines;

class TRqAutoDefine {
public:
    explicit TRqAutoDefine(TRqAutoDefines* ACollection) : FCollection(ACollection) {}

    const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    bool Value() const { return FValue; }
    // Stores the value and tells the owning query.
    void SetValue(bool AValue);
    const QString& Doc() const { return FDoc; }
    void SetDoc(const QString& AValue) { FDoc = AValue; }
    bool DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(bool AValue) { FDefaultValue = AValue; }

    QString DisplayName() const { return FName; }
    // Copies Name, Value, Doc and DefaultValue.
    void Assign(const TRqAutoDefine& ASource);
    TRqAutoDefines* Collection() const { return FCollection; }

private:
    friend class TRqAutoDefines;
    TRqAutoDefines* FCollection;
    QString FName;
    bool FValue = false;
    QString FDoc;
    bool FDefaultValue = false;
};

class TRqAutoDefines {
public:
    // ARequete: the owning query.
    explicit TRqAutoDefines(QObject* ARequete) : FRequete(ARequete) {}
    TRqAutoDefines(const TRqAutoDefines&) = delete;
    TRqAutoDefines& operator=(const TRqAutoDefines&) = delete;

    QObject* Requete() const { return FRequete; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TRqAutoDefine& Add();
    // Raises ERangeError outside 0..Count-1.
    TRqAutoDefine& GetItem(int AIndex) const;
    void SetItem(int AIndex, const TRqAutoDefine& AValue);
    TRqAutoDefine& operator[](int AIndex) const { return GetItem(AIndex); }
    // The first item whose name equals AName without regard to case; nullptr when none.
    TRqAutoDefine* FindDefine(const QString& AName) const;
    TRqAutoDefine* DefineByName(const QString& AName) const { return FindDefine(AName); }
    bool Remove(int AIndex);
    bool Remove(const QString& AName);
    void Clear() { FItems.clear(); }
    // Tells the owning query that a value changed (nothing at run time).
    void DefinesModifie();

    QJsonArray SaveToJson() const;
    // Replaces the items; raises EConvertError when an entry is not an object.
    void LoadFromJson(const QJsonArray& AArray);

private:
    QPointer<QObject> FRequete;
    std::vector<std::unique_ptr<TRqAutoDefine>> FItems;
};
