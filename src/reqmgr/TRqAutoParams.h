// The special parameters of a query or of a manager: name, value,
// documentation, default and the mark of a value fixed by a "[SET" directive.
// The collection's stored form is a JSON array of objects with the members
// "Name", "Value", "Doc", "DefaultValue" and "Fixe".
#pragma once
#include "TRqAutoCollection.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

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

    // The stored form of the item (all five fields); reading it tells nobody.
    QJsonObject ToJson() const;
    void FromJson(const QJsonObject& AObject);

private:
    TRqAutoParams* FCollection;
    QString FName;
    QString FValue;
    QString FDoc;
    QString FDefaultValue;
    bool FFixe = false;
};

class TRqAutoParams : public TRqAutoCollection<TRqAutoParam, TRqAutoParams> {
public:
    // AOwner: the query or the manager that owns the collection.
    explicit TRqAutoParams(QObject* AOwner) : TRqAutoCollection(AOwner) {}

    QObject* Owner() const { return OwnerObject(); }
    // The first item whose name equals AName without regard to case; nullptr when none.
    TRqAutoParam* FindParam(const QString& AName) const { return Find(AName); }
    TRqAutoParam* ParamByName(const QString& AName) const { return Find(AName); }
    // Tells the owning query that a value changed (nothing at run time).
    void ParamModifie() { Modifie(); }

    static QString NomElement() { return QStringLiteral("paramètre spécial"); }
};
