// What the two collections of a query (special parameters and conditional
// switches) have in common: owned items in order, lookup by name without
// regard to case, removal by index or name, the owner's notification when a
// value changes, and the stored form as a JSON array of objects.
//
// TItem: the item class, constructed with its collection, with ToJson() and
// FromJson(). TCollection: the collection class deriving from this one, with
// a static NomElement() naming its items in error messages.
#pragma once
#include "Exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

// Tells AOwner, when it is a query (TRqAuto), that a value of one of its
// collections changed (its ParamsModifies); exceptions are dropped.
void RqCollectionModifiee(QObject* AOwner);

template <class TItem, class TCollection>
class TRqAutoCollection {
public:
    TRqAutoCollection(const TRqAutoCollection&) = delete;
    TRqAutoCollection& operator=(const TRqAutoCollection&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    // A new empty item at the end.
    TItem& Add()
    {
        FItems.push_back(std::make_unique<TItem>(static_cast<TCollection*>(this)));
        return *FItems.back();
    }
    // Raises ERangeError outside 0..Count-1.
    TItem& GetItem(int AIndex) const
    {
        if (AIndex < 0 || AIndex >= Count())
            throw ERangeError(
                QStringLiteral("Index de %1 hors limites : %2").arg(TCollection::NomElement(), QString::number(AIndex)));
        return *FItems[size_t(AIndex)];
    }
    void SetItem(int AIndex, const TItem& AValue) { GetItem(AIndex).Assign(AValue); }
    TItem& operator[](int AIndex) const { return GetItem(AIndex); }
    // Frees the item; false when the index is out of range.
    bool Remove(int AIndex)
    {
        if (AIndex < 0 || AIndex >= Count())
            return false;
        FItems.erase(FItems.begin() + AIndex);
        return true;
    }
    // Frees the first item of that name (case ignored); false when none.
    bool Remove(const QString& AName)
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i]->Name().compare(AName, Qt::CaseInsensitive) == 0) {
                FItems.erase(FItems.begin() + qsizetype(i));
                return true;
            }
        return false;
    }
    void Clear() { FItems.clear(); }

    QJsonArray SaveToJson() const
    {
        QJsonArray array;
        for (const auto& item : FItems)
            array.append(item->ToJson());
        return array;
    }
    // Replaces the items; raises EConvertError, changing nothing, when an
    // entry is not an object.
    void LoadFromJson(const QJsonArray& AArray)
    {
        std::vector<std::unique_ptr<TItem>> items;
        for (qsizetype i = 0; i < AArray.size(); ++i) {
            if (!AArray.at(i).isObject())
                throw EConvertError(QStringLiteral("Élément %1 (%2) : un objet JSON est attendu")
                                        .arg(QString::number(i), TCollection::NomElement()));
            auto item = std::make_unique<TItem>(static_cast<TCollection*>(this));
            item->FromJson(AArray.at(i).toObject());
            items.push_back(std::move(item));
        }
        FItems = std::move(items);
    }

protected:
    explicit TRqAutoCollection(QObject* AOwner) : FOwner(AOwner) {}
    ~TRqAutoCollection() = default;

    QObject* OwnerObject() const { return FOwner.data(); }
    // The first item whose name equals AName without regard to case; nullptr when none.
    TItem* Find(const QString& AName) const
    {
        for (const auto& item : FItems)
            if (item->Name().compare(AName, Qt::CaseInsensitive) == 0)
                return item.get();
        return nullptr;
    }
    void Modifie() const { RqCollectionModifiee(FOwner.data()); }

private:
    QPointer<QObject> FOwner;
    std::vector<std::unique_ptr<TItem>> FItems;
};
