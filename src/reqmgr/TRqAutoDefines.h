// The conditional switches of a query: name and Boolean value (True keeps the
// first body of the blocks of that name, False the second). The collection's
// stored form is a JSON array of objects with the members "Name", "Value",
// "Doc" and "DefaultValue".
#pragma once
#include "TRqAutoCollection.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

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

    // The stored form of the item (all four fields); reading it tells nobody.
    QJsonObject ToJson() const;
    void FromJson(const QJsonObject& AObject);

private:
    TRqAutoDefines* FCollection;
    QString FName;
    bool FValue = false;
    QString FDoc;
    bool FDefaultValue = false;
};

class TRqAutoDefines : public TRqAutoCollection<TRqAutoDefine, TRqAutoDefines> {
public:
    // ARequete: the owning query.
    explicit TRqAutoDefines(QObject* ARequete) : TRqAutoCollection(ARequete) {}

    QObject* Requete() const { return OwnerObject(); }
    // The first item whose name equals AName without regard to case; nullptr when none.
    TRqAutoDefine* FindDefine(const QString& AName) const { return Find(AName); }
    TRqAutoDefine* DefineByName(const QString& AName) const { return Find(AName); }
    // Tells the owning query that a value changed (nothing at run time).
    void DefinesModifie() { Modifie(); }

    static QString NomElement() { return QStringLiteral("condition"); }
};
